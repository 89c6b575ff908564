// What the user does with the strip itself: the double-clicks and the hot
// keys by the alternative controls in force, the mouse on the counters, and
// the commands they reach: Options, Disconnect, Help, About and Exit.
#include "../support/TestFiles.h"
#include "counter/FrmAbout.h"
#include "../support/StripRig.h"
#include "counter/FrmKalvine.h"
#include "counter/HelpPage.h"
#include "options/FrmOptions.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "settings/AppDir.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

using Combination = HotKeys::Combination;

// The default file with another Alt and Language.
QByteArray settingsFile(int alt, int language)
{
    QByteArray bytes = kDefaultFile;
    bytes.replace("Alt=1", "Alt=" + QByteArray::number(alt));
    bytes.replace("Language=1", "Language=" + QByteArray::number(language));
    return bytes;
}

} // namespace

class TestStripCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void bindings_data();
    void bindings();
    void altModeChangeTakesEffectAtOnce();
    void hotKeysStartOnceTurnedOnAndTellWhatIsLacking();
    void hotKeysOnAtStartUpStartWithTheStrip();
    void hotKeysFollowTheOptions_data();
    void hotKeysFollowTheOptions();
    void disconnectHangsUpNamedConnections();
    void helpOpensThePageOfTheLanguage_data();
    void helpOpensThePageOfTheLanguage();
    void helpThatCannotShowSaysWhy_data();
    void helpThatCannotShowSaysWhy();
    void rightPressOpensTheMenuAndMiddleDoesNothing();
    void leftDragMovesTheStripAndTheExitStoresIt();
    void aboutOutlivesTheStrip();
    void doubleClickOnTheClockExits_data();
    void doubleClickOnTheClockExits();

private:
    void start(int alt, int language = 1);
    // The command a double-click or hot key ran, as a word: "options",
    // "disconnect", "help" or "nothing".
    QString ranBy(const QString &trigger);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StripRig> m_rig;
    FrmKalvine *m_strip = nullptr;
};

void TestStripCommands::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_rig = std::make_unique<StripRig>(m_dir->path());
    m_strip = &m_rig->strip;
    m_rig->dialUp.active = {{7, QStringLiteral("ppp0")}};
    MessageBox::clearShown();
    MessageBox::setNextAnswer(QMessageBox::Ok);
}

void TestStripCommands::cleanup()
{
    m_strip->Timer1->stop();
    m_strip = nullptr;
    m_rig.reset();
    m_dir.reset();
}

void TestStripCommands::start(int alt, int language)
{
    QVERIFY(writeBytes(Settings::settingsPath(m_dir->path()), settingsFile(alt, language)));
    m_strip->Form_Load();
    m_strip->Timer1->stop();
}

QString TestStripCommands::ranBy(const QString &trigger)
{
    const qsizetype hangUps = m_rig->dialUp.hungUp.size();
    const qsizetype pages = m_rig->shell.opened.size();
    const bool wasOpen = m_strip->options()->isVisible();

    if (trigger == QLatin1String("Ctrl+Shift+O"))
        m_rig->hotKeys.press(Combination::Options);
    else if (trigger == QLatin1String("Ctrl+Shift+D"))
        m_rig->hotKeys.press(Combination::Disconnect);
    else if (trigger == QLatin1String("Ctrl+Shift+H"))
        m_rig->hotKeys.press(Combination::Help);
    else
        QTest::mouseDClick(m_strip->findChild<QLabel *>(trigger), Qt::LeftButton);

    if (m_rig->dialUp.hungUp.size() > hangUps)
        return QStringLiteral("disconnect");
    if (m_rig->shell.opened.size() > pages)
        return QStringLiteral("help");
    if (!wasOpen && m_strip->options()->isVisible())
        return QStringLiteral("options");
    return QStringLiteral("nothing");
}

void TestStripCommands::bindings_data()
{
    QTest::addColumn<int>("alt");
    QTest::addColumn<QString>("state"); // "off line", "on line", "options open"
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("command");

    struct Row
    {
        const char *trigger;
        const char *command;
        bool clicks;    // a double-click, obeying Alt 1 and 3
        bool guarded;   // waits for the Options command to be available
    };
    const Row rows[] = {
        {"LblTime", "options", true, true},
        {"LblMoney", "disconnect", true, false},
        {"LblOstat", "help", true, false},
        {"Ctrl+Shift+O", "options", false, true},
        {"Ctrl+Shift+D", "disconnect", false, false},
        {"Ctrl+Shift+H", "help", false, false},
    };
    for (int alt = 0; alt <= 3; ++alt) {
        for (const char *state : {"off line", "on line", "options open"}) {
            for (const Row &row : rows) {
                const bool enabled = row.clicks ? (alt == 1 || alt == 3) : (alt == 2 || alt == 3);
                const bool blocked = row.guarded && qstrcmp(state, "off line") != 0;
                const char *command = enabled && !blocked ? row.command : "nothing";
                QTest::addRow("Alt %d, %s, %s", alt, state, row.trigger)
                    << alt << QString::fromLatin1(state) << QString::fromLatin1(row.trigger)
                    << QString::fromLatin1(command);
            }
        }
    }
}

void TestStripCommands::bindings()
{
    QFETCH(int, alt);
    QFETCH(QString, state);
    QFETCH(QString, trigger);
    QFETCH(QString, command);

    start(alt);
    if (state == QLatin1String("on line")) {
        m_rig->probe.onLine = true;
        m_strip->Timer1_Timer();
    } else if (state == QLatin1String("options open")) {
        m_strip->mnuOptions_Click();
    }

    QCOMPARE(ranBy(trigger), command);
    m_strip->options()->hide();
}

// A new choice of alternative controls confirmed with OK holds for the very
// next key or click.
void TestStripCommands::altModeChangeTakesEffectAtOnce()
{
    start(1);
    m_rig->hotKeys.press(Combination::Help);
    QVERIFY(m_rig->shell.opened.isEmpty());

    m_strip->mnuOptions_Click();
    m_strip->options()->ChkMnu->setChecked(false);
    m_strip->options()->ChkKey->setChecked(true);
    m_strip->options()->CmdOK_Click();
    QCOMPARE(m_strip->options()->AltMode, qint16(2));

    m_rig->hotKeys.press(Combination::Help);
    QCOMPARE(m_rig->shell.opened.size(), 1);
    QTest::mouseDClick(m_strip->LblOstat, Qt::LeftButton);
    QCOMPARE(m_rig->shell.opened.size(), 1);
}

// The desktop takes the combinations from other programs once the keys
// start, so they start only when the user has them on; and where they cannot
// work, turning them on says why, once.
void TestStripCommands::hotKeysStartOnceTurnedOnAndTellWhatIsLacking()
{
    m_rig->hotKeysWarning.lack(HotKeysWarning::Reason::NoGlobalShortcuts);
    start(1, 0);
    QVERIFY(m_rig->hotKeys.calls.isEmpty());

    for (int round = 0; round < 2; ++round) {
        m_strip->mnuOptions_Click();
        m_strip->options()->ChkKey->setChecked(true);
        m_strip->options()->CmdOK_Click();
    }
    QCOMPARE(m_rig->hotKeys.calls, QStringList{"start 0"});
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().at(0).text,
             HotKeysWarning::text(HotKeysWarning::Reason::NoGlobalShortcuts, 0));
}

void TestStripCommands::hotKeysOnAtStartUpStartWithTheStrip()
{
    start(3, 1);
    QCOMPARE(m_rig->hotKeys.calls, QStringList{"start 1"});
    QVERIFY(MessageBox::shown().isEmpty());
}

// Each OK in turn ticks the two boxes as the next Alt says. The keys start
// when they come on and stop when they go off, so the desktop gives the
// combinations back to other programs; a change that keeps them on or off
// leaves them as they are.
void TestStripCommands::hotKeysFollowTheOptions_data()
{
    QTest::addColumn<int>("alt");
    QTest::addColumn<QList<int>>("then");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("on at start, turned off") << 3 << QList{1} << QStringList{"start 0", "stop"};
    QTest::newRow("hot keys only, all off") << 2 << QList{0} << QStringList{"start 0", "stop"};
    QTest::newRow("off, on, off, on")
        << 1 << QList{3, 1, 2} << QStringList{"start 0", "stop", "start 0"};
    QTest::newRow("on, kept on") << 2 << QList{3, 2} << QStringList{"start 0"};
    QTest::newRow("off, kept off") << 0 << QList{1, 0} << QStringList{};
}

void TestStripCommands::hotKeysFollowTheOptions()
{
    QFETCH(int, alt);
    QFETCH(QList<int>, then);
    QFETCH(QStringList, calls);

    start(alt, 0);
    for (const int next : then) {
        m_strip->mnuOptions_Click();
        m_strip->options()->ChkMnu->setChecked((next & 1) != 0);
        m_strip->options()->ChkKey->setChecked((next & 2) != 0);
        m_strip->options()->CmdOK_Click();
        QCOMPARE(m_strip->options()->isVisible(), false);
    }
    QCOMPARE(m_rig->hotKeys.calls, calls);

    // Whatever the keys did, a combination runs only while they are on.
    const qsizetype pages = m_rig->shell.opened.size();
    m_rig->hotKeys.press(Combination::Help);
    QCOMPARE(m_rig->shell.opened.size(), pages + ((then.last() & 2) != 0 ? 1 : 0));
}

void TestStripCommands::disconnectHangsUpNamedConnections()
{
    start(1);
    m_rig->dialUp.active = {{11, QStringLiteral("ppp0")}, {12, QString()}, {13, QStringLiteral("ppp1")}};

    m_strip->mnuOtkl->trigger();

    QCOMPARE(m_rig->dialUp.hungUp.size(), 2);
    QCOMPARE(m_rig->dialUp.hungUp.at(0).handle, 11);
    QCOMPARE(m_rig->dialUp.hungUp.at(1).handle, 13);
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestStripCommands::helpOpensThePageOfTheLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("page");
    QTest::newRow("Russian") << 1 << "HelpR.htm";
    QTest::newRow("English") << 0 << "HelpE.htm";
    QTest::newRow("2 is English") << 2 << "HelpE.htm";
}

void TestStripCommands::helpOpensThePageOfTheLanguage()
{
    QFETCH(int, language);
    QFETCH(QString, page);

    start(1, language);
    m_strip->mnuIndex->trigger();
    QCOMPARE(m_rig->shell.opened.size(), 1);
    QCOMPARE(QFileInfo(m_rig->shell.opened.at(0)).fileName(), page);
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestStripCommands::helpThatCannotShowSaysWhy_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("page");
    QTest::newRow("Russian") << 1 << "Справка" << "HelpR.htm";
    QTest::newRow("English") << 0 << "Help" << "HelpE.htm";
}

void TestStripCommands::helpThatCannotShowSaysWhy()
{
    QFETCH(int, language);
    QFETCH(QString, title);
    QFETCH(QString, page);
    // The current folder is the first the page is looked for in.
    const QString before = QDir::currentPath();
    const auto back = qScopeGuard([&before] { QDir::setCurrent(before); });
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const QString path = m_dir->filePath(page);
    QVERIFY(writeBytes(path, "<html></html>"));
    start(1, language);
    m_rig->shell.answer = false;
    m_strip->mnuIndex->trigger();
    QCOMPARE(m_rig->shell.opened, QStringList{path});
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown()[0].title, title);
    QCOMPARE(MessageBox::shown()[0].text, Counter::helpFailure(language == 1, path, true));
    // The hot keys' poll runs Help: the box never waits.
    QVERIFY(!MessageBox::shown()[0].waited);
}

void TestStripCommands::rightPressOpensTheMenuAndMiddleDoesNothing()
{
    start(3);
    m_strip->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_strip));
    const QPoint before = m_strip->pos();

    QTest::mousePress(m_strip->LblMoney, Qt::MiddleButton);
    QTest::mouseRelease(m_strip->LblMoney, Qt::MiddleButton);
    QVERIFY(!m_strip->mnuMenu->isVisible());

    QTest::mousePress(m_strip->LblMoney, Qt::RightButton, {}, QPoint(10, 5));
    QTRY_VERIFY(m_strip->mnuMenu->isVisible());
    QCOMPARE(m_strip->pos(), before);
    QCOMPARE(m_strip->LblMoney->cursor().shape(), Qt::ArrowCursor);
    m_strip->mnuMenu->hide();
}

// The strip follows the pointer itself, by what the pointer moved, under
// the four-way arrow, and the place it is left at is what the exit stores.
void TestStripCommands::leftDragMovesTheStripAndTheExitStoresIt()
{
    start(1);
    m_strip->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_strip));
    const QPoint before = m_strip->pos();

    QTest::mousePress(m_strip->LblTsys, Qt::LeftButton, {}, QPoint(10, 5));
    QCOMPARE(m_strip->LblTsys->cursor().shape(), Qt::SizeAllCursor);
    QTest::mouseMove(m_strip->LblTsys, QPoint(40, 25));
    QTest::mouseMove(m_strip->LblTsys, QPoint(70, 45) - (m_strip->pos() - before));
    QTest::mouseRelease(m_strip->LblTsys, Qt::LeftButton, {},
                        QPoint(70, 45) - (m_strip->pos() - before));

    QCOMPARE(m_strip->pos(), before + QPoint(60, 40));
    QCOMPARE(m_strip->LblTsys->cursor().shape(), Qt::ArrowCursor);
    m_strip->Form_Unload();
    const QByteArray file = readBytes(Settings::settingsPath(m_dir->path()));
    QVERIFY2(file.contains("\r\nLeft=" + QByteArray::number(Twips::fromPixels(before.x() + 60))
                           + "\r\nTop=" + QByteArray::number(Twips::fromPixels(before.y() + 40))
                           + "\r\n"),
             file.constData());
}

// The About window stays when the strip has gone, until the user closes it.
void TestStripCommands::aboutOutlivesTheStrip()
{
    start(1);
    m_strip->mnuAbout->trigger();
    QVERIFY(m_strip->About);
    QVERIFY(m_strip->About->isVisible());
    QPointer<FrmAbout> about = m_strip->About;

    m_strip->Form_Unload();
    QVERIFY(about->isVisible());
    about->close();
    QVERIFY(!about->isVisible());
}

void TestStripCommands::doubleClickOnTheClockExits_data()
{
    QTest::addColumn<int>("alt");
    QTest::addColumn<bool>("exits");
    QTest::newRow("Alt 0") << 0 << false;
    QTest::newRow("Alt 1") << 1 << true;
    QTest::newRow("Alt 2") << 2 << false;
    QTest::newRow("Alt 3") << 3 << true;
}

void TestStripCommands::doubleClickOnTheClockExits()
{
    QFETCH(int, alt);
    QFETCH(bool, exits);

    start(alt);
    m_strip->show();
    QTest::mouseDClick(m_strip->LblTsys, Qt::LeftButton);

    QCOMPARE(m_strip->isVisible(), !exits);
    const QByteArray log = readBytes(Settings::logPath(m_dir->path()));
    QCOMPARE(log.endsWith(" - Unload\r\n"), exits);
}

QTEST_MAIN(TestStripCommands)
#include "TestStripCommands.moc"
