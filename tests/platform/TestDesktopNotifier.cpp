// The notifier against a session bus of the test's own, with a notification
// service of the test's own on it: what reaches the service, and that the
// caller never waits, whether the service answers late, is missing, or there
// is no bus at all. The test never talks to the desktop's real session bus.
#include "platform/DesktopNotifier.h"

#include "../support/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>
#include <QtTest>

#include <memory>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// Far below the 25 seconds a blocking call waits for a silent service, and
// far above what sending a message takes on a loaded machine.
constexpr qint64 kAtOnceMs = 2000;

// The test binary runs itself with this argument to notify once in a fresh
// process, where the session bus is looked up anew from the environment.
constexpr char kChildArgument[] = "--notify-once";

} // namespace

// The notification service as a desktop runs it, on a connection of its own.
// It records every Notify; when told not to answer, it keeps the calls
// unanswered, as a hung service would.
class FakeNotificationService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call
    {
        QString appName;
        uint replacesId;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout;
    };

    explicit FakeNotificationService(const QString &address)
        : m_name(QStringLiteral("fake-notifications-%1").arg(++s_instances))
        , m_bus(QDBusConnection::connectToBus(address, m_name))
    {
        m_registered = m_bus.isConnected()
                       && m_bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots)
                       && m_bus.registerService(kService);
    }

    ~FakeNotificationService() override
    {
        m_bus.unregisterService(kService);
        m_bus.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(m_name);
    }

    bool registered() const { return m_registered; }

    QList<Call> calls;
    bool answers = true;

public slots:
    uint Notify(const QString &app_name, uint replaces_id, const QString &app_icon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int expire_timeout)
    {
        calls.append({app_name, replaces_id, app_icon, summary, body, actions, hints,
                      expire_timeout});
        if (!answers) {
            setDelayedReply(true);
            m_unanswered.append(message());
        }
        return uint(calls.size());
    }

private:
    static inline int s_instances = 0;
    QString m_name;
    QDBusConnection m_bus;
    bool m_registered = false;
    QList<QDBusMessage> m_unanswered;
};

class TestDesktopNotifier : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void deliversTitleAndBody_data();
    void deliversTitleAndBody();
    void silentServiceDoesNotHoldTheCaller();
    void withoutServiceNothingWaitsOrStays();
    void withoutBusNothingHappens_data();
    void withoutBusNothingHappens();

private:
    // Whether the test's own bus could not be started; the tests that need it skip.
    bool busMissing() const { return m_address.isEmpty(); }

    std::unique_ptr<PrivateBus> m_bus;
    QString m_address;
    QString m_skipReason;
};

void TestDesktopNotifier::initTestCase()
{
    // Whatever happens below, this process never reaches the desktop's bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kalvine-test-bus");
    qunsetenv("DBUS_STARTER_ADDRESS");
    qunsetenv("DBUS_STARTER_BUS_TYPE");

    m_bus = std::make_unique<PrivateBus>();
    if (!m_bus->installed()) {
        m_skipReason = m_bus->problem();
        return;
    }
    QVERIFY2(!m_bus->address().isEmpty(), qPrintable(m_bus->problem()));
    m_address = m_bus->address();
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
}

void TestDesktopNotifier::cleanupTestCase()
{
    m_bus.reset();
}

void TestDesktopNotifier::deliversTitleAndBody_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");

    QTest::newRow("Russian") << QStringLiteral("Kalvine")
                             << QStringLiteral("Остаток на счете меньше 10,00");
    QTest::newRow("English, negative amount")
        << QStringLiteral("Low balance") << QStringLiteral("The balance is -0,30");
    QTest::newRow("empty body, two lines in the title")
        << QStringLiteral("Связь разорвана\nбаланс исчерпан") << QString();
}

void TestDesktopNotifier::deliversTitleAndBody()
{
    if (busMissing())
        QSKIP(qPrintable(m_skipReason));
    QFETCH(QString, title);
    QFETCH(QString, body);
    FakeNotificationService service(m_address);
    QVERIFY(service.registered());

    DesktopNotifier notifier;
    notifier.notify(title, body);

    QTRY_COMPARE(service.calls.size(), 1);
    const FakeNotificationService::Call &call = service.calls.at(0);
    QCOMPARE(call.summary, title);
    QCOMPARE(call.body, body);
    QCOMPARE(call.appName, QStringLiteral("Kalvine"));
    QCOMPARE(call.appIcon, QStringLiteral("kalvine"));
    QCOMPARE(call.replacesId, 0u);
    QCOMPARE(call.actions, QStringList());
    QCOMPARE(call.expireTimeout, -1);
    QCOMPARE(call.hints.keys(), QStringList{QStringLiteral("urgency")});
    // The hint is a byte on the bus; any other type is ignored by servers.
    const QVariant urgency = call.hints.value(QStringLiteral("urgency"));
    QCOMPARE(urgency.metaType(), QMetaType::fromType<uchar>());
    QCOMPARE(urgency.value<uchar>(), uchar(1));
}

void TestDesktopNotifier::silentServiceDoesNotHoldTheCaller()
{
    if (busMissing())
        QSKIP(qPrintable(m_skipReason));
    FakeNotificationService service(m_address);
    QVERIFY(service.registered());
    service.answers = false;
    DesktopNotifier notifier;

    QElapsedTimer timer;
    timer.start();
    notifier.notify(QStringLiteral("first"), QStringLiteral("one"));
    notifier.notify(QStringLiteral("second"), QStringLiteral("two"));
    QVERIFY2(timer.elapsed() < kAtOnceMs, qPrintable(QString::number(timer.elapsed())));

    // Neither waits for the other's answer either.
    QTRY_COMPARE(service.calls.size(), 2);
    QCOMPARE(service.calls.at(1).summary, QStringLiteral("second"));
}

void TestDesktopNotifier::withoutServiceNothingWaitsOrStays()
{
    if (busMissing())
        QSKIP(qPrintable(m_skipReason));
    DesktopNotifier notifier;

    QElapsedTimer timer;
    timer.start();
    notifier.notify(QStringLiteral("unheard"), QStringLiteral("no service"));
    QVERIFY2(timer.elapsed() < kAtOnceMs, qPrintable(QString::number(timer.elapsed())));

    // The bus handles one connection's messages in order: once this answer is
    // back, the message above has met no service.
    const QDBusReply<bool> present =
        QDBusConnection::sessionBus().interface()->isServiceRegistered(kService);
    QVERIFY(present.isValid());
    QVERIFY(!present.value());

    // A service that comes later gets only what is sent after it.
    FakeNotificationService service(m_address);
    QVERIFY(service.registered());
    notifier.notify(QStringLiteral("heard"), QStringLiteral("service up"));
    QTRY_COMPARE(service.calls.size(), 1);
    QCOMPARE(service.calls.at(0).summary, QStringLiteral("heard"));
}

void TestDesktopNotifier::withoutBusNothingHappens_data()
{
    QTest::addColumn<QString>("address");

    QTest::newRow("socket that does not exist")
        << QStringLiteral("unix:path=/nonexistent/kalvine/bus");
    QTest::newRow("not an address") << QStringLiteral("nowhere at all");
    // Nothing to look it up from: no address, no X display, no runtime folder.
    QTest::newRow("no address") << QString();
}

// Each row runs in a fresh process: a process looks its session bus up once.
void TestDesktopNotifier::withoutBusNothingHappens()
{
    QFETCH(QString, address);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DBUS_SESSION_BUS_ADDRESS", "DBUS_STARTER_ADDRESS",
                             "DBUS_STARTER_BUS_TYPE", "DISPLAY", "XDG_RUNTIME_DIR"})
        env.remove(QString::fromLatin1(name));
    if (!address.isNull())
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QLatin1String(kChildArgument)});
    QVERIFY(child.waitForFinished(30000));

    const QByteArray err = child.readAllStandardError();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() == 0, err.constData());
    const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
    QCOMPARE(out.size(), 2);
    QCOMPARE(out.at(0), QByteArray("connected=0"));
    QVERIFY(out.at(1).startsWith("ms="));
    const qint64 ms = out.at(1).mid(3).toLongLong();
    QVERIFY2(ms < kAtOnceMs, out.at(1).constData());
}

// The child's part of withoutBusNothingHappens: two messages with whatever
// bus the environment gives, then whether there was a bus and how long the
// messages took.
static int notifyOnce()
{
    DesktopNotifier notifier;
    QElapsedTimer timer;
    timer.start();
    notifier.notify(QStringLiteral("Kalvine"), QStringLiteral("first"));
    notifier.notify(QStringLiteral("Kalvine"), QStringLiteral("second"));
    const qint64 ms = timer.elapsed();
    const bool connected = QDBusConnection::sessionBus().isConnected();
    QTextStream(stdout) << "connected=" << int(connected) << " ms=" << ms << Qt::endl;
    return 0;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (app.arguments().value(1) == QLatin1String(kChildArgument))
        return notifyOnce();
    TestDesktopNotifier test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestDesktopNotifier.moc"
