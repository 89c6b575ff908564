// The choice of the way to see the keys: the X11 keys are a fake the test
// presses, the portal is a fake portal (python3-dbusmock) on a session bus of
// the test's own. Each row says which way's combinations pass on in the end
// and what the user is told.
#include "app/GlobalKeys.h"

#include "../support/FakeHotKeys.h"
#include "../support/FakePortal.h"
#include "../support/PrivateBus.h"

#include <QtTest>

#include <memory>

// Registered so that the Source column of choosesTheWay_data can hold enum values and QFETCH can
// read them back.
Q_DECLARE_METATYPE(KeysChoice::Source)

namespace {

// The upper bound for every QTRY wait and signal wait below, since the fake portal answers over
// D-Bus in its own time.
constexpr int kTimeoutMs = 10000;

using Reason = HotKeysWarning::Reason;
using KeysChoice::Source;

// -1 in a row: nothing is told.
std::optional<Reason> reasonOf(int reason)
{
    return reason < 0 ? std::nullopt : std::optional<Reason>(Reason(reason));
}

} // namespace

class TestGlobalKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void choosesTheWay_data();
    void choosesTheWay();
    void stopReleasesBothWays();

private:
    std::unique_ptr<PrivateBus> m_bus;
    // Non-empty when the private bus or the fake portal cannot run; each test then skips with this
    // text instead of failing.
    QString m_skip;
};

void TestGlobalKeys::initTestCase()
{
    // Points the default session bus at a path that does not exist, so it cannot reach a real
    // desktop's bus; the tests connect by m_bus's address instead.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kalvine-test-bus");
    m_bus = std::make_unique<PrivateBus>();
    // A missing bus daemon is a reason to skip, but an installed one that gives no address is a
    // failure.
    if (!m_bus->installed()) {
        m_skip = m_bus->problem();
        return;
    }
    QVERIFY2(!m_bus->address().isEmpty(), qPrintable(m_bus->problem()));
    m_skip = FakePortal::problem();
}

void TestGlobalKeys::choosesTheWay_data()
{
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<bool>("x11");
    QTest::addColumn<QString>("portal"); // none, binds, refuses, goes away
    QTest::addColumn<Source>("source");
    QTest::addColumn<int>("reason");

    const int none = int(Reason::NoGlobalShortcuts);
    const int refused = int(Reason::ShortcutsRefused);
    // Without Wayland the X11 way is chosen whenever it is available, even beside a portal that
    // would bind.
    QTest::newRow("X11 session") << false << true << "none" << Source::X11 << -1;
    QTest::newRow("X11 session beside a portal") << false << true << "binds" << Source::X11 << -1;
    QTest::newRow("no display, no Wayland") << false << false << "none" << Source::None << none;
    QTest::newRow("Wayland, portal binds") << true << true << "binds" << Source::Portal << -1;
    QTest::newRow("Wayland without XWayland, portal binds")
        << true << false << "binds" << Source::Portal << -1;
    // On Wayland, a portal that refuses, is absent or goes away leaves the X11 keys with a
    // warning; without XWayland and with no portal, nothing is left.
    QTest::newRow("Wayland, portal refuses") << true << true << "refuses" << Source::X11 << refused;
    QTest::newRow("Wayland, no portal") << true << true << "none" << Source::X11 << none;
    QTest::newRow("Wayland without XWayland, no portal")
        << true << false << "none" << Source::None << none;
    QTest::newRow("Wayland, portal goes away") << true << true << "goes away" << Source::X11 << none;
}

void TestGlobalKeys::choosesTheWay()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(bool, wayland);
    QFETCH(bool, x11);
    QFETCH(QString, portal);
    QFETCH(Source, source);
    QFETCH(int, reason);

    std::unique_ptr<FakePortal> fake;
    const QString name = QStringLiteral("global-keys-client");
    // A named connection to the private bus. Its unique name is what the fake portal offers
    // shortcuts to, and the scope guard drops it so the next row can reuse the name.
    QDBusConnection bus = QDBusConnection::connectToBus(m_bus->address(), name);
    auto disconnect = qScopeGuard([&name] { QDBusConnection::disconnectFromBus(name); });
    if (portal != u"none") {
        fake = std::make_unique<FakePortal>(m_bus->address());
        QVERIFY(fake->waitUntilUp());
        const FakePortal::Answer refusal{portal == u"refuses" ? 1u : 0u, false};
        QVERIFY(fake->offerShortcuts(bus.baseService(), refusal, {}));
    }
    QProcessEnvironment env;
    // Only WAYLAND_DISPLAY is set in the environment handed to GlobalKeys, so the session type
    // comes from the row and not from the machine running the test.
    if (wayland)
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
    FakeHotKeys *x11Keys = nullptr;
    // The factory keeps a pointer to the X11 keys it makes so the test can press them later; their
    // availability follows the x11 column.
    GlobalKeys keys(env, bus, [&x11Keys, x11] {
        auto made = std::make_unique<FakeHotKeys>();
        made->setAvailable(x11);
        x11Keys = made.get();
        return made;
    });
    // The expected warning is allowed once. failOnWarning then fails the row on any other warning
    // that names the program.
    if (reason >= 0) {
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("Kalvine: ") + HotKeysWarning::text(Reason(reason), 0)));
    }
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Kalvine")));

    keys.start(0);
    if (portal == u"goes away") {
        // The goes-away row must first reach the portal, so that the later fallback to X11 comes
        // from the portal stopping.
        QTRY_COMPARE_WITH_TIMEOUT(keys.source(), Source::Portal, kTimeoutMs);
        fake->stop();
    }
    QTRY_VERIFY_WITH_TIMEOUT(keys.source() == source && keys.warning().reason() == reasonOf(reason),
                             kTimeoutMs);
    QCOMPARE(keys.available(), source != Source::None);

    // The X11 keys press O at once; the portal, where it is bound, H later.
    QSignalSpy pressed(&keys, &HotKeys::pressed);
    // The X11 press happens in every row, but expected lists it only where X11 is the source, so a
    // press from a way not chosen must not pass on.
    x11Keys->press(HotKeys::Combination::Options);
    if (source == Source::Portal) {
        QVERIFY(fake->press(QStringLiteral("help")));
        QVERIFY(pressed.wait(kTimeoutMs));
    }
    const QList<HotKeys::Combination> expected =
        source == Source::X11      ? QList{HotKeys::Combination::Options}
        : source == Source::Portal ? QList{HotKeys::Combination::Help}
                                   : QList<HotKeys::Combination>{};
    QList<HotKeys::Combination> got;
    // The first argument of each emission is the combination. The comparison checks both order and
    // count, so a stray or repeated press fails the row.
    for (const QList<QVariant> &arguments : pressed)
        got << arguments.at(0).value<HotKeys::Combination>();
    QCOMPARE(got, expected);
}

// Keys turned off end the X11 connection and close the portal session;
// turned on, both open anew and the portal's combinations pass again.
void TestGlobalKeys::stopReleasesBothWays()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    const QString name = QStringLiteral("global-keys-stopped");
    QDBusConnection bus = QDBusConnection::connectToBus(m_bus->address(), name);
    auto disconnect = qScopeGuard([&name] { QDBusConnection::disconnectFromBus(name); });
    FakePortal fake(m_bus->address());
    QVERIFY(fake.waitUntilUp());
    QVERIFY(fake.offerShortcuts(bus.baseService(), {}, {}, {"options", "disconnect", "help"},
                                FakePortal::Registry::Takes));
    QProcessEnvironment env;
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
    // QPointer lets the test see when stop deletes the X11 keys made at start.
    QList<QPointer<FakeHotKeys>> made;
    GlobalKeys keys(env, bus, [&made] {
        auto x11 = std::make_unique<FakeHotKeys>();
        made << x11.get();
        return x11;
    });
    QSignalSpy pressed(&keys, &HotKeys::pressed);

    keys.start(1);
    QTRY_COMPARE_WITH_TIMEOUT(keys.source(), Source::Portal, kTimeoutMs);
    // The id of the program's desktop file is what the portal learns.
    QCOMPARE(fake.log().value(0), QStringLiteral("register io.github.kalvine.kalvine"));

    keys.stop();
    QCOMPARE(keys.source(), Source::None);
    QVERIFY(!keys.available());
    QCOMPARE(made.size(), 1);
    QVERIFY(made.at(0).isNull());
    // Log entry 3 reading "close" shows that the portal session ended; the options press right
    // after it must not pass on.
    QTRY_COMPARE_WITH_TIMEOUT(fake.log().value(3), QStringLiteral("close"), kTimeoutMs);
    QVERIFY(fake.press(QStringLiteral("options")));

    keys.start(1);
    QCOMPARE(made.size(), 2);
    QVERIFY(!made.at(1).isNull());
    QTRY_COMPARE_WITH_TIMEOUT(keys.source(), Source::Portal, kTimeoutMs);
    QCOMPARE(fake.log().size(), 6);
    QVERIFY(fake.press(QStringLiteral("help")));
    QVERIFY(pressed.wait(kTimeoutMs));
    // Exactly one press: the options press made while the keys were stopped did not pass on, only
    // the help press made after the restart.
    QCOMPARE(pressed.size(), 1);
    QCOMPARE(pressed.at(0).at(0).value<HotKeys::Combination>(), HotKeys::Combination::Help);
}

QTEST_GUILESS_MAIN(TestGlobalKeys)
#include "TestGlobalKeys.moc"
