// The strip's hot keys through the real GlobalShortcuts portal of KDE
// Plasma, as Debian 12 ships it (xdg-desktop-portal with
// xdg-desktop-portal-kde and kglobalaccel5), on a display and a session bus
// of the test's own. Each shortcut is fired through kglobalaccel's own
// D-Bus call, with no key pressed, and the X11 keys are a fake that never
// sees a key: only the portal can run the commands here. The strip is the
// real one over a meter on fakes.
#include "app/GlobalKeys.h"

#include "../support/FakeHotKeys.h"
#include "../support/KdePortal.h"
#include "../support/MeterRig.h"
#include "../support/FakeProcessStarter.h"
#include "../support/FakeShell.h"
#include "../support/TestFiles.h"
#include "../support/XKeyGrabs.h"
#include "counter/FrmKalvine.h"
#include "options/FrmOptions.h"
#include "platform/MessageBox.h"
#include "settings/AppDir.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr int kTimeoutMs = 30000;
const QStringList kNames{QStringLiteral("options"), QStringLiteral("disconnect"),
                         QStringLiteral("help")};

// The default file with another Alt and Language.
QByteArray settingsFile(int alt, int language)
{
    QByteArray bytes = kDefaultFile;
    bytes.replace("Alt=1", "Alt=" + QByteArray::number(alt));
    bytes.replace("Language=1", "Language=" + QByteArray::number(language));
    return bytes;
}

// The strip as the program builds it, with the real keys of a Wayland
// session on the stack's bus.
struct Rig : MeterRig
{
    Rig(const QString &dir, const QDBusConnection &bus, QProcessEnvironment wayland)
        : MeterRig(dir)
        , keys(std::move(wayland), bus,
               [] {
                   auto x11 = std::make_unique<FakeHotKeys>();
                   x11->setAvailable(false);
                   return x11;
               })
        , strip(meter, {shell, starter, &keys, &keys.warning()})
    {
    }

    FakeShell shell;
    FakeProcessStarter starter;
    GlobalKeys keys;
    FrmKalvine strip;
};

} // namespace

class TestKdeShortcuts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void eachShortcutRunsItsCommand_data();
    void eachShortcutRunsItsCommand();
    void keysOffThenOn();

private:
    void start(int alt, int language);
    // The strip's component in kglobalaccel once it is held, or a failure.
    QString heldComponent();
    // Whether Ctrl+Shift+O, D and H are each grabbed on the display.
    QList<bool> grabs();

    std::unique_ptr<KdePortal> m_stack;
    QString m_skip;
    QString m_connection;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Rig> m_rig;
};

void TestKdeShortcuts::initTestCase()
{
    // Whatever happens below, this process never reaches the desktop's bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kalvine-test-bus");
    m_skip = KdePortal::missing();
    if (!m_skip.isEmpty())
        return;
    m_stack = std::make_unique<KdePortal>();
    QVERIFY2(m_stack->up(), qPrintable(m_stack->problem()));
}

void TestKdeShortcuts::init()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // A connection of its own each test: the portal ends a test's sessions
    // when its connection goes.
    static int s_connections = 0;
    m_connection = QStringLiteral("kde-shortcuts-%1").arg(++s_connections);
    QDBusConnection bus = QDBusConnection::connectToBus(m_stack->busAddress(), m_connection);
    QVERIFY(bus.isConnected());
    QProcessEnvironment wayland;
    wayland.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-kalvine-test"));
    m_rig = std::make_unique<Rig>(m_dir->path(), bus, wayland);
    MessageBox::clearShown();
    MessageBox::setNextAnswer(QMessageBox::Ok);
}

void TestKdeShortcuts::cleanup()
{
    if (m_rig)
        m_rig->strip.Timer1->stop();
    m_rig.reset();
    QDBusConnection::disconnectFromBus(m_connection);
    m_dir.reset();
    if (QTest::currentTestFailed() && m_stack)
        qWarning().noquote() << m_stack->logs();
}

void TestKdeShortcuts::cleanupTestCase()
{
    m_stack.reset();
}

void TestKdeShortcuts::start(int alt, int language)
{
    QVERIFY(writeBytes(Settings::settingsPath(m_dir->path()), settingsFile(alt, language)));
    m_rig->strip.Form_Load();
    m_rig->strip.Timer1->stop();
}

QString TestKdeShortcuts::heldComponent()
{
    QString component;
    const bool held = KdePortal::waitFor(
        [&] {
            component = m_stack->componentWith(kNames);
            return !component.isEmpty() && m_stack->active(component);
        },
        kTimeoutMs);
    return held ? component : QString();
}

QList<bool> TestKdeShortcuts::grabs()
{
    QList<bool> grabbed;
    for (const char letter : {'o', 'd', 'h'})
        grabbed << ctrlShiftGrabbed(m_stack->display(), letter).value_or(false);
    return grabbed;
}

void TestKdeShortcuts::eachShortcutRunsItsCommand_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("ran"); // options, disconnect, or the help page

    QTest::newRow("Ctrl+Shift+O opens the options") << "options" << 0 << "options";
    QTest::newRow("Ctrl+Shift+D hangs up") << "disconnect" << 1 << "disconnect";
    QTest::newRow("Ctrl+Shift+H in Russian") << "help" << 1 << "HelpR.htm";
    QTest::newRow("Ctrl+Shift+H in English") << "help" << 0 << "HelpE.htm";
}

void TestKdeShortcuts::eachShortcutRunsItsCommand()
{
    QFETCH(QString, id);
    QFETCH(int, language);
    QFETCH(QString, ran);

    m_rig->dialUp.active = {{7, QStringLiteral("ppp0")}};
    start(2, language);
    QTRY_COMPARE_WITH_TIMEOUT(m_rig->keys.source(), KeysChoice::Source::Portal, kTimeoutMs);
    const QString component = heldComponent();
    QVERIFY2(!component.isEmpty(), "kglobalaccel holds no component with the three shortcuts");
    // Bound on the X server, whichever window has the focus.
    QCOMPARE(grabs(), (QList{true, true, true}));
    QVERIFY(!m_rig->strip.options()->isVisible());

    QVERIFY(m_stack->invoke(component, id));
    if (ran == u"options") {
        QTRY_VERIFY_WITH_TIMEOUT(m_rig->strip.options()->isVisible(), kTimeoutMs);
    } else if (ran == u"disconnect") {
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->dialUp.hungUp.size(), 1, kTimeoutMs);
        QCOMPARE(m_rig->dialUp.hungUp.at(0).handle, 7);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->shell.opened.size(), 1, kTimeoutMs);
        QCOMPARE(QFileInfo(m_rig->shell.opened.at(0)).fileName(), ran);
    }
    QVERIFY(MessageBox::shown().isEmpty());
}

// Turned off in the options, the keys go back to the desktop: no grab on the
// X server and no session that holds them; turned on, both come back.
void TestKdeShortcuts::keysOffThenOn()
{
    start(3, 0);
    const QString component = heldComponent();
    QVERIFY2(!component.isEmpty(), "kglobalaccel holds no component with the three shortcuts");
    QCOMPARE(grabs(), (QList{true, true, true}));

    m_rig->strip.mnuOptions_Click();
    m_rig->strip.options()->ChkKey->setChecked(false);
    m_rig->strip.options()->CmdOK_Click();
    QVERIFY(!m_rig->strip.options()->isVisible());
    QVERIFY(KdePortal::waitFor([&] { return !m_stack->active(component); }, kTimeoutMs));
    QTRY_COMPARE_WITH_TIMEOUT(grabs(), (QList{false, false, false}), kTimeoutMs);
    // Fired while off, Help reaches nobody.
    QVERIFY(m_stack->invoke(component, QStringLiteral("help")));

    m_rig->strip.mnuOptions_Click();
    m_rig->strip.options()->ChkKey->setChecked(true);
    m_rig->strip.options()->CmdOK_Click();
    QVERIFY(!m_rig->strip.options()->isVisible());
    QCOMPARE(heldComponent(), component);
    QCOMPARE(grabs(), (QList{true, true, true}));
    QVERIFY(m_stack->invoke(component, QStringLiteral("options")));
    QTRY_VERIFY_WITH_TIMEOUT(m_rig->strip.options()->isVisible(), kTimeoutMs);
    // Activations keep their order: the Help fired while off would be here.
    QVERIFY(m_rig->shell.opened.isEmpty());
}

QTEST_MAIN(TestKdeShortcuts)
#include "TestKdeShortcuts.moc"
