// The strip draws what the meter reads: the counters through a connection,
// the Options command's state, the balance's colour at the threshold, and
// the statistics window kept up to date with the history.
#include "../support/StripRig.h"
#include "../support/TestFiles.h"
#include "counter/FrmKalvine.h"
#include "platform/MessageBox.h"
#include "settings/AppDir.h"
#include "statistics/FrmStatistics.h"
#include "statistics/ConnectionListModel.h"
#include "statistics/ConnectionsPage.h"
#include "statistics/OverviewPage.h"
#include "values/Money.h"
#include "values/TimeText.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {

// Reads the log as UTF-8, drops its last two characters (the closing CR LF) and splits on CR LF,
// so "a\r\nb\r\n" gives ["a", "b"] with no trailing empty entry.
QStringList logLines(const QString &dir)
{
    QString text = QString::fromUtf8(readBytes(Settings::logPath(dir)));
    text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

// Only pure red counts; any other WindowText shade reads as not red.
bool shownRed(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText) == QColor(Qt::red);
}

} // namespace

class TestStripReadings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void connectionIsDrawn();
    void balanceTurnsRedAtTheThreshold();
    void statisticsFollowTheHistoryAndSetTheLimits();
    void theCountedConnectionIsChosenInTheStatisticsWindow();
    void theCountedRowMovesEverySecond();
    void mobilePlanEntryOpensTheMobilePage();
    void statisticsWindowKeepsItsPlace();

private:
    // The clock moves before the handler runs, so the handler sees the new time; the default moves
    // it by one second.
    void tick(int seconds = 1)
    {
        m_rig->clock.advance(seconds);
        m_strip->Timer1_Timer();
    }

    // Each test gets a fresh folder, so the strip starts without a settings file unless the test
    // writes one.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StripRig> m_rig;
    // Points into m_rig, so it is cleared before m_rig is reset and must never outlive it.
    FrmKalvine *m_strip = nullptr;
};

void TestStripReadings::initTestCase()
{
    // Set once for the whole case; this is why the texts use a comma as the decimal separator, as
    // in "100,00".
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestStripReadings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_rig = std::make_unique<StripRig>(m_dir->path());
    m_strip = &m_rig->strip;
    // Drops boxes recorded by earlier tests so each test counts only its own, and answers the next
    // box ahead so it cannot wait for a user.
    MessageBox::clearShown();
    MessageBox::setNextAnswer(QMessageBox::Ok);
}

void TestStripReadings::cleanup()
{
    // The timer is stopped before the rig goes, so no tick fires into a strip being destroyed; the
    // rig then goes before the folder it writes into.
    m_strip->Timer1->stop();
    m_strip = nullptr;
    m_rig.reset();
    m_dir.reset();
}

// The counters show the texts of the meter's values, and the log the same
// texts the counters last showed.
void TestStripReadings::connectionIsDrawn()
{
    m_strip->Form_Load();
    // The first tick runs without moving the clock, so the system time still shows the clock's
    // start.
    m_strip->Timer1_Timer();
    QCOMPARE(m_strip->LblTime->text(), QStringLiteral("Ожидание..."));
    QCOMPARE(m_strip->LblMoney->text(), QString());
    QCOMPARE(m_strip->LblOstat->text(), QStringLiteral("100,00"));
    QCOMPARE(m_strip->LblTsys->text(), QStringLiteral("12:00:00"));
    QVERIFY(m_strip->mnuOptions->isEnabled());

    m_rig->probe.onLine = true;
    tick();
    // One second on line already shows five seconds on the time counter.
    QCOMPARE(m_strip->LblTime->text(), QStringLiteral(" 0 : 0 : 5"));
    QVERIFY(!m_strip->mnuOptions->isEnabled());
    tick(5);
    QCOMPARE(m_strip->LblTime->text(), QStringLiteral(" 0 : 0 : 10"));
    QCOMPARE(m_strip->LblMoney->text(), QStringLiteral("0,05"));
    QCOMPARE(m_strip->LblOstat->text(), QStringLiteral("99,95"));
    // Six seconds have passed since the start (1 + 5), so 12:00:00 becomes 12:00:06; 100,00 less
    // the 0,05 shown in Money gives 99,95.
    QCOMPARE(m_strip->LblTsys->text(), QStringLiteral("12:00:06"));

    m_rig->probe.onLine = false;
    tick();
    // The counters keep the last values shown; Options is available again.
    QCOMPARE(m_strip->LblTime->text(), QStringLiteral(" 0 : 0 : 10"));
    QCOMPARE(m_strip->LblMoney->text(), QStringLiteral("0,05"));
    QCOMPARE(m_strip->LblOstat->text(), QStringLiteral("99,95"));
    QVERIFY(m_strip->mnuOptions->isEnabled());
    // The first four log lines are skipped; the rest must equal the counters' last texts, which
    // ties the log to what was drawn rather than to fixed strings.
    QCOMPARE(logLines(m_dir->path()).mid(4),
             (QStringList{QStringLiteral(" Time = ") + m_strip->LblTime->text(),
                          QStringLiteral(" Money = ") + m_strip->LblMoney->text(),
                          QStringLiteral(" Account = ") + m_strip->LblOstat->text()}));
    // Nothing in this whole connection may raise a box.
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestStripReadings::balanceTurnsRedAtTheThreshold()
{
    // Written before Form_Load so the load reads it: a balance of 100, one tariff line for the
    // whole day, and a warning level of 99,50.
    QVERIFY(writeBytes(Settings::settingsPath(m_dir->path()),
                       "[ostatok]\r\nOstR=100\r\nOstK=00\r\n[other]\r\nKor=0\r\n[tarif]\r\n"
                       "00:00 - 24:00   360,00=1\r\n[limits]\r\nWarn=99,50\r\n"));
    m_strip->Form_Load();
    QVERIFY(!shownRed(m_strip->LblOstat));
    m_rig->probe.onLine = true;
    tick();
    tick(4);
    // Not red yet after five seconds on line and red one tick later, so the crossing falls within
    // a single second.
    QVERIFY(!shownRed(m_strip->LblOstat));
    tick();
    QVERIFY(shownRed(m_strip->LblOstat));

    // A limit changed off line is drawn at once.
    m_rig->probe.onLine = false;
    tick();
    // The limit changes on the settings in force with no tick after it, so the colour must be
    // redrawn from the change alone; nullopt removes the limit.
    m_rig->meter.settingsInForce().setLimits(std::nullopt, false);
    QVERIFY(!shownRed(m_strip->LblOstat));
    // Limits are in hundredths (500 is written as 5,00), so 15000 is 150,00, above the balance,
    // and the label turns red again.
    m_rig->meter.settingsInForce().setLimits(15000, false);
    QVERIFY(shownRed(m_strip->LblOstat));
}

void TestStripReadings::statisticsFollowTheHistoryAndSetTheLimits()
{
    m_strip->Form_Load();
    m_rig->probe.onLine = true;
    tick();
    tick(9);
    m_rig->probe.onLine = false;
    tick();

    // The window exists only after the menu command; by then the history holds one finished
    // connection.
    m_strip->mnuStat->trigger();
    QVERIFY(m_strip->Statistics);
    QVERIFY(m_strip->Statistics->isVisible());
    QCOMPARE(m_strip->Statistics->windowTitle(), QStringLiteral("Статистика"));
    QCOMPARE(m_strip->Statistics->connections().size(), 1);

    // A new connection's first tick reaches the open window.
    m_rig->probe.onLine = true;
    // One tick on line is enough for the new connection to reach the already open window.
    tick();
    QCOMPARE(m_strip->Statistics->connections().size(), 2);

    // 500 hundredths are written as Warn=5,00 and the false flag as HangUp=0; the meter's settings
    // take the same value.
    emit m_strip->Statistics->limitsChanged(500, false);
    QVERIFY(readBytes(Settings::settingsPath(m_dir->path())).contains("[limits]\r\nWarn=5,00\r\nHangUp=0\r\n"));
    QCOMPARE(m_rig->meter.settings().warnBelow, std::optional<qint64>(500));
    m_strip->Statistics->hide();
}

void TestStripReadings::theCountedConnectionIsChosenInTheStatisticsWindow()
{
    // One saved gsm link and a wwan0 interface present; with these the choice offers four entries
    // and the saved link sits at index 2.
    m_rig->links.saved = {{QStringLiteral("Mobile"), QStringLiteral("m-uuid"), QStringLiteral("gsm")}};
    m_rig->probe.present = {QStringLiteral("wwan0")};
    m_strip->Form_Load();
    m_strip->mnuStat->trigger();
    QComboBox *choice = m_strip->Statistics->PageOverview->CboCounted;
    QCOMPARE(choice->count(), 4);
    QCOMPARE(choice->currentText(), QStringLiteral("Любое соединение с маршрутом по умолчанию"));
    QCOMPARE(choice->itemText(2), QStringLiteral("Mobile (мобильный интернет)"));

    // Emitted as if the user picked the entry; the meter's connection list and the file's
    // Connection key both take the link's name.
    emit choice->activated(2);
    QCOMPARE(m_rig->meter.settings().connections, QStringList{"Mobile"});
    QVERIFY(readBytes(Settings::settingsPath(m_dir->path())).contains("\r\nConnection=Mobile\r\n"));

    // Shown again, the window shows the choice in force.
    m_strip->Statistics->hide();
    m_strip->mnuStat->trigger();
    // Reopened, the combo is read from the settings in force, not left at the default entry.
    QCOMPARE(m_strip->Statistics->PageOverview->CboCounted->currentIndex(), 2);
    m_strip->Statistics->hide();
}

// Between two checkpoints of the history the strip's ticks move the counted
// connection's row and today's total, second by second, as the strip's own
// counters move.
void TestStripReadings::theCountedRowMovesEverySecond()
{
    m_strip->Form_Load();
    m_rig->probe.onLine = true;
    tick();
    m_strip->mnuStat->trigger();
    // Each of the five ticks is compared with the same formatting functions the window uses, so
    // the test checks that values flow through, not how they look.
    m_strip->Statistics->showPage(QStringLiteral("PageConnections"));
    QTreeView *list = m_strip->Statistics->PageConnections->LstConnections;
    QLabel *today = m_strip->Statistics->PageOverview->LblTodayTime;
    for (int second = 0; second < 5; ++second) {
        tick();
        const QString shown = TimeText::durationText(m_rig->meter.reading().elapsed);
        // Row 0 is taken to be the counted connection in progress.
        QCOMPARE(list->model()->index(0, ConnectionListModel::LengthColumn).data().toString(),
                 shown);
        QCOMPARE(today->text(), shown);
        QCOMPARE(list->model()->index(0, ConnectionListModel::BalanceColumn).data().toString(),
                 Money::groupedText(m_rig->meter.reading().balance));
    }
    m_strip->Statistics->hide();
}

// The menu's "Mobile plan..." opens the window on its Mobile page, from
// whichever page it was left on; "Statistics" keeps the page.
void TestStripReadings::mobilePlanEntryOpensTheMobilePage()
{
    m_strip->Form_Load();
    // The & marks the menu's keyboard mnemonic.
    QCOMPARE(m_strip->mnuMobile->text(), QStringLiteral("&Мобильный тариф..."));
    m_strip->mnuStat->trigger();
    m_strip->Statistics->showPage(QStringLiteral("PageConnections"));
    // Left on the Connections page, so the Mobile entry must switch pages rather than find Mobile
    // already shown.
    m_strip->Statistics->hide();

    m_strip->mnuMobile->trigger();
    QVERIFY(m_strip->Statistics->isVisible());
    QCOMPARE(m_strip->Statistics->currentPage(), QStringLiteral("PageMobile"));
    m_strip->Statistics->hide();
    m_strip->mnuStat->trigger();
    // Statistics keeps whichever page was last shown, here the one the Mobile entry chose.
    QCOMPARE(m_strip->Statistics->currentPage(), QStringLiteral("PageMobile"));
    m_strip->Statistics->hide();
}

// Closed, the window's place and page go to kalvine.ini; the next run opens
// it there. Opened and closed where it stood, it writes nothing again.
void TestStripReadings::statisticsWindowKeepsItsPlace()
{
    m_strip->Form_Load();
    // Form_Load alone writes no [statistics] section; only a close of the window does.
    QVERIFY(!readBytes(Settings::settingsPath(m_dir->path())).contains("[statistics]"));
    m_strip->mnuStat->trigger();
    m_strip->Statistics->resize(700, 500);
    m_strip->Statistics->move(45, 60);
    m_strip->Statistics->showPage(QStringLiteral("PageConnections"));
    m_strip->Statistics->close();
    const QByteArray written = readBytes(Settings::settingsPath(m_dir->path()));
    QVERIFY2(written.contains("\r\nPage=PageConnections\r\n"), written.constData());
    QVERIFY(written.contains("[statistics]\r\nLeft="));
    // Taken from the window after the close, since this, not the argument of move, is what the
    // next run must restore.
    const QPoint place = m_strip->Statistics->pos();

    // Unload and a new rig on the same folder stand for the next run; the strip pointer is cleared
    // first because it points into the old rig.
    m_strip->Form_Unload(false);
    m_strip = nullptr;
    m_rig.reset();
    m_rig = std::make_unique<StripRig>(m_dir->path());
    m_strip = &m_rig->strip;
    m_strip->Form_Load();
    m_strip->mnuStat->trigger();
    QCOMPARE(m_strip->Statistics->size(), QSize(700, 500));
    QCOMPARE(m_strip->Statistics->pos(), place);
    QCOMPARE(m_strip->Statistics->currentPage(), QStringLiteral("PageConnections"));
    // Taken after the reopen; the close at the unchanged place must leave the file byte for byte
    // as it was.
    const QByteArray same = readBytes(Settings::settingsPath(m_dir->path()));
    m_strip->Statistics->close();
    QCOMPARE(readBytes(Settings::settingsPath(m_dir->path())), same);
}

QTEST_MAIN(TestStripReadings)
#include "TestStripReadings.moc"
