// One connection from the strip's tick handler to the settings file and the
// log, with a fake network state and a fake clock: counting, the balance it
// carries over, midnight and clock changes, and an exit while on line.
#include "../support/TestFiles.h"
#include "counter/FrmKalvine.h"
#include "settings/Money.h"
#include "options/FrmOptions.h"
#include "platform/MessageBox.h"
#include "history/History.h"
#include "settings/AppDir.h"
#include "statistics/FrmStatistics.h"
#include "../support/FakeClock.h"
#include "../support/FakeConnectionProbe.h"
#include "../support/FakeDialUp.h"
#include "../support/FakeNotifier.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

namespace {

// Splits the log into lines for the checks. A log that does not end in CR LF gives one marker line
// instead, so any count or text check fails and shows why. Otherwise the final CR LF is chopped
// first, so "a\r\nb\r\n" gives {"a", "b"} with no empty last element.
QStringList logLines(const QString &dir)
{
    QString text = QString::fromUtf8(readBytes(Settings::logPath(dir)));
    if (!text.endsWith(QLatin1String("\r\n")))
        return {QStringLiteral("<no CR LF at the end>")};
    text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

// The file's inode: each write replaces the file, so a new inode shows a
// write even when the bytes are the same.
ino_t inode(const QString &path)
{
    struct stat st = {};
    // A path that cannot be stat'ed gives 0, so two lookups of a missing file compare equal.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The balance stored in a settings file, in kopecks.
qint64 storedBalance(const QString &dir)
{
    const QString text = QString::fromUtf8(readBytes(Settings::settingsPath(dir)));
    // OstR holds the rubles with an optional minus and OstK exactly two digits of kopecks; the
    // first match in the file is the one read.
    const QRegularExpression keys(QStringLiteral("OstR=(-?\\d+)\r\nOstK=(\\d\\d)\r\n"));
    const QRegularExpressionMatch m = keys.match(text);
    if (!m.hasMatch())
        return -999999999;
    // The sign comes from the text, not the number. For OstR=-0 and OstK=25 the rubles parse as 0,
    // so only the text's minus turns 25 into -25. For OstR=99 and OstK=95 the result is 99*100+95
    // = 9995.
    const qint64 magnitude = qAbs(m.captured(1).toLongLong()) * 100 + m.captured(2).toLongLong();
    return m.captured(1).startsWith(u'-') ? -magnitude : magnitude;
}

// A settings file with one tariff line in force and a balance of 100,00.
QByteArray fileWithTariff(const QByteArray &line)
{
    // Under this file the first tick on line counts zero seconds, and the checks below rely on
    // that: 180 ticks show 2:59. Under the default file the first tick already shows five seconds.
    return "[ostatok]\r\nOstR=100\r\nOstK=00\r\n[other]\r\nKor=0\r\n[tarif]\r\n" + line
           + "=1\r\n";
}

// The default file with another balance. A full save also writes the two
// empty program slots, as one line of empty name.
QByteArray defaultFileWithBalance(const QByteArray &ostR, const QByteArray &ostK, bool fullSave)
{
    // Mirrors the default file byte for byte with only the balance swapped, so a whole-file
    // compare shows that a save touched nothing else. The full save at a disconnection adds
    // "=0\r\n"; the save at exit does not.
    return "[ostatok]\r\nOstR=" + ostR + "\r\nOstK=" + ostK + "\r\n\r\n"
           "[show]\r\nTime=1\r\nMoney=1\r\nOstat=1\r\nTsys=1\r\n\r\n"
           "[other]\r\nKor=5\r\nLeft=6030\r\nTop=-30\r\nLanguage=1\r\nAlt=1\r\n\r\n"
           "[tarif]\r\n20:00 - 08:00   016,70=1\r\n08:00 - 20:00   020,03=0\r\n\r\n"
           "[files]\r\n/usr/bin/x-www-browser=0\r\n"
           + QByteArray(fullSave ? "=0\r\n" : "") + "\r\n";
}

} // namespace

// Each test builds a fresh strip on fakes in a new temporary folder and drives its tick handler by
// hand, so every second of a connection is one explicit call.
class TestConnectionRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void oneConnection();
    void countingIgnoresTheTimeOfDay_data();
    void countingIgnoresTheTimeOfDay();
    void exitWhileOnLineStoresTheRunningBalance();
    void startThenExitAddsThreeLogLines();
    void linkFromTheFileReachesTheProbe();
    void runningBalanceReachesTheFileEveryMinute();
    void noCheckpointWhileTheBalanceStands();
    void disconnectionStoresStartMinusMoney_data();
    void disconnectionStoresStartMinusMoney();
    void refusedSaveAtTheEndStillStoresTheBalance();
    void lowBalanceTurnsRedAndIsToldOnceAConnection();
    void hangsUpOnceWhenTheBalanceReachesZero_data();
    void hangsUpOnceWhenTheBalanceReachesZero();
    void newLimitsHoldAtOnceAndAreStored();
    void historyKeepsEachConnection();
    void historyOfAMeterThatDiedIsEndedAsCrash();
    void historyThatCannotBeWrittenIsToldOnce();
    void statisticsShowTheHistoryAndSetTheLimits();

private:
    // Moves the fake clock first and only then runs the handler, so the handler sees the new time.
    // tick(5) counts five seconds in one call, which is how a test jumps to a checkpoint.
    void tick(int seconds = 1)
    {
        m_clock.advance(seconds);
        m_strip->Timer1_Timer();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    // Each test sets onLine on this probe to say whether a connection is up at the next tick.
    FakeConnectionProbe m_probe;
    FakeClock m_clock;
    FakeDialUp m_dialUp;
    FakeNotifier m_notifier;
    // Rebuilt by init for each test and destroyed in cleanup before its folder is removed.
    std::unique_ptr<FrmKalvine> m_strip;
};

void TestConnectionRoad::initTestCase()
{
    // The counters show money with the locale's separator.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestConnectionRoad::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Fresh fakes for each test, so onLine, the hung-up list and the notices start empty.
    m_probe = FakeConnectionProbe();
    m_clock = FakeClock();
    m_dialUp = FakeDialUp();
    m_notifier = FakeNotifier();
    // The platform carries the addresses of the test's own fakes. They are declared before the
    // strip and so outlive it.
    FrmKalvine::Platform platform;
    platform.probe = &m_probe;
    platform.clock = &m_clock;
    platform.dialUp = &m_dialUp;
    platform.notifier = &m_notifier;
    m_strip = std::make_unique<FrmKalvine>(platform);
    MessageBox::clearShown();
    // Answered ahead, so a box that should not come fails the test instead of
    // waiting for a user.
    MessageBox::setNextAnswer(QMessageBox::Ok);
}

void TestConnectionRoad::cleanup()
{
    // Stopped first, since the tests drive Timer1_Timer by hand and the strip is destroyed next.
    m_strip->Timer1->stop();
    m_strip.reset();
    m_dir.reset();
}

void TestConnectionRoad::oneConnection()
{
    const QString dir = m_dir->path();
    m_strip->Form_Load(dir);
    const QByteArray defaults = readBytes(Settings::settingsPath(dir));

    // A tick while off line shows waiting and the fake clock's start of 12:00:00. The two log
    // lines so far are the separator and the Load line.
    m_strip->Timer1_Timer();
    QCOMPARE(m_strip->LblTime->text(), QStringLiteral("Ожидание..."));
    QCOMPARE(m_strip->LblTsys->text(), QStringLiteral("12:00:00"));
    QVERIFY(m_strip->mnuOptions->isEnabled());
    QCOMPARE(logLines(dir).size(), 2);

    m_probe.onLine = true;
    // The first tick on line logs the Connection and disables the options menu until the
    // connection ends. Under the default file it already shows five seconds.
    tick();
    QCOMPARE(m_strip->LblTime->text(), QStringLiteral(" 0 : 0 : 5"));
    QVERIFY(!m_strip->mnuOptions->isEnabled());
    QCOMPARE(logLines(dir).size(), 3);
    QVERIFY(logLines(dir).at(2).endsWith(QLatin1String(" - Connection")));

    // Ten seconds counted at 16,70 an hour.
    tick(5);
    QCOMPARE(m_strip->LblTime->text(), QStringLiteral(" 0 : 0 : 10"));
    QCOMPARE(m_strip->LblMoney->text(), QStringLiteral("0,05"));
    QCOMPARE(m_strip->LblOstat->text(), QStringLiteral("99,95"));
    // The balance in force stays the one from before the connection meanwhile.
    QCOMPARE(m_strip->settings().balance, 10000);
    QCOMPARE(m_strip->runningBalance(), 9995);
    // No save happens within these ten seconds, so the file stays byte for byte as loaded.
    QCOMPARE(readBytes(Settings::settingsPath(dir)), defaults);
    QCOMPARE(logLines(dir).size(), 3);

    m_probe.onLine = false;
    // Going off line writes four log lines: Disconnection, then Time, Money and Account. It also
    // stores 100,00 - 0,05 = 99,95, that is 9995 kopecks, as the balance in force.
    tick();
    const QStringList log = logLines(dir);
    QCOMPARE(log.size(), 7);
    QVERIFY(log.at(3).endsWith(QLatin1String(" - Disconnection")));
    QCOMPARE(log.mid(4), (QStringList{QStringLiteral(" Time =  0 : 0 : 10"),
                                      QStringLiteral(" Money = 0,05"),
                                      QStringLiteral(" Account = 99,95")}));
    QCOMPARE(m_strip->settings().balance, 9995);
    QCOMPARE(readBytes(Settings::settingsPath(dir)), defaultFileWithBalance("99", "95", true));
    QVERIFY(m_strip->mnuOptions->isEnabled());
    // The counters keep the last values shown.
    QCOMPARE(m_strip->LblTime->text(), QStringLiteral(" 0 : 0 : 10"));

    // Off line again: nothing more is logged or written.
    tick();
    QCOMPARE(logLines(dir).size(), 7);
    QCOMPARE(m_strip->LblOstat->text(), QStringLiteral("99,95"));
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestConnectionRoad::countingIgnoresTheTimeOfDay_data()
{
    QTest::addColumn<QTime>("start");
    QTest::addColumn<int>("jump"); // the local clock moved by this, once, while on line
    QTest::addColumn<QString>("clockShown");

    // Each row makes six ticks after the start: one to connect and five in the loop. The clock
    // label adds the jump, e.g. 12:00:00 - 3600 s + 6 s = 11:00:06, while the count stays on the
    // seconds ticked.
    QTest::newRow("across midnight") << QTime(23, 59, 57) << 0 << QStringLiteral("00:00:03");
    QTest::newRow("clock set back an hour") << QTime(12, 0, 0) << -3600
                                            << QStringLiteral("11:00:06");
    QTest::newRow("clock put forward an hour") << QTime(12, 0, 0) << 3600
                                               << QStringLiteral("13:00:06");
}

void TestConnectionRoad::countingIgnoresTheTimeOfDay()
{
    QFETCH(QTime, start);
    QFETCH(int, jump);
    QFETCH(QString, clockShown);

    m_clock.setLocalTime(QDateTime(QDate(2024, 3, 1), start));
    m_strip->Form_Load(m_dir->path());
    m_probe.onLine = true;
    tick();
    QCOMPARE(m_strip->LblTime->text(), QStringLiteral(" 0 : 0 : 5"));
    // Only the local time jumps. The count still goes from 6 to 10, one per tick, so it follows
    // the ticks and not the time of day.
    m_clock.setLocalTime(m_clock.localNow().addSecs(jump));
    for (int second = 6; second <= 10; ++second) {
        tick();
        QCOMPARE(m_strip->LblTime->text(), QStringLiteral(" 0 : 0 : %1").arg(second));
    }
    QCOMPARE(m_strip->LblTsys->text(), clockShown);
    QCOMPARE(m_strip->LblMoney->text(), QStringLiteral("0,05"));
    QCOMPARE(m_strip->LblOstat->text(), QStringLiteral("99,95"));

    m_probe.onLine = false;
    tick();
    // Ten seconds at the default 16,70 an hour come to 4,64 kopecks, shown as 0,05, so 99,95 is
    // stored whatever the clock did.
    QVERIFY(readBytes(Settings::settingsPath(m_dir->path()))
                .startsWith("[ostatok]\r\nOstR=99\r\nOstK=95\r\n"));
}

void TestConnectionRoad::exitWhileOnLineStoresTheRunningBalance()
{
    const QString dir = m_dir->path();
    m_strip->Form_Load(dir);
    m_probe.onLine = true;
    tick();
    tick(5);
    QCOMPARE(m_strip->LblOstat->text(), QStringLiteral("99,95"));

    // An exit while on line logs only Unload with no Disconnection lines, and the running balance
    // 99,95 is what reaches the file.
    m_strip->Form_Unload();

    QVERIFY(!m_strip->Timer1->isActive());
    // The exit writes the balance and the position, nothing else.
    QCOMPARE(readBytes(Settings::settingsPath(dir)), defaultFileWithBalance("99", "95", false));
    const QStringList log = logLines(dir);
    QCOMPARE(log.size(), 4);
    QVERIFY(log.at(2).endsWith(QLatin1String(" - Connection")));
    QVERIFY(log.at(3).endsWith(QLatin1String(" - Unload")));
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestConnectionRoad::startThenExitAddsThreeLogLines()
{
    const QString dir = m_dir->path();
    // A log that already holds a line: this run appends its three lines after it.
    QVERIFY(writeBytes(Settings::logPath(dir), "earlier\r\n"));
    m_strip->Form_Load(dir);
    m_strip->Timer1_Timer();
    m_strip->Form_Unload();

    const QStringList log = logLines(dir);
    QCOMPARE(log.size(), 4);
    QCOMPARE(log.at(0), QStringLiteral("earlier"));
    QCOMPARE(log.at(1), QStringLiteral("-------------------------- "));
    QVERIFY(log.at(2).endsWith(QLatin1String(" - Load")));
    QVERIFY(log.at(3).endsWith(QLatin1String(" - Unload")));
}

void TestConnectionRoad::linkFromTheFileReachesTheProbe()
{
    const QString dir = m_dir->path();
    // The Link value carries a space on each side, and the probe gets it trimmed.
    QVERIFY(writeBytes(Settings::settingsPath(dir),
                       "[other]\r\nLink= wwan0 \r\n[tarif]\r\n00:00 - 24:00   001,00=1\r\n"));
    m_strip->Form_Load(dir);
    m_strip->Timer1_Timer();
    QCOMPARE(m_probe.lastLink, QStringLiteral("wwan0"));

    // A save keeps the key as it was read.
    m_probe.onLine = true;
    tick();
    m_probe.onLine = false;
    tick();
    // The saved line keeps the space before wwan0 and drops the one after.
    QVERIFY(readBytes(Settings::settingsPath(dir)).contains("\r\nLink= wwan0\r\n"));
}

// A crash or a power cut in a long connection loses at most a minute of
// charge: the running balance reaches the file once a minute while on line.
void TestConnectionRoad::runningBalanceReachesTheFileEveryMinute()
{
    const QString dir = m_dir->path();
    // 360,00 an hour: ten kopecks a second.
    QVERIFY(writeBytes(Settings::settingsPath(dir), fileWithTariff("00:00 - 24:00   360,00")));
    m_strip->Form_Load(dir);
    m_probe.onLine = true;
    tick();
    // The first tick on line is second zero under this file, so nothing is charged yet.
    QCOMPARE(m_strip->runningBalance(), 10000);

    // One second short of the checkpoint the file still holds 100,00. The next tick completes a
    // minute and writes 60 s × 10 kopecks = 600 off.
    tick(FrmKalvine::kCheckpointSeconds - 1);
    QCOMPARE(storedBalance(dir), 10000);
    tick();
    QCOMPARE(m_strip->runningBalance(), 10000 - 600);
    QCOMPARE(storedBalance(dir), 10000 - 600);

    // Every second between checkpoints leaves the file alone.
    const ino_t written = inode(Settings::settingsPath(dir));
    for (int second = 1; second < FrmKalvine::kCheckpointSeconds; ++second)
        tick();
    QCOMPARE(inode(Settings::settingsPath(dir)), written);
    QCOMPARE(storedBalance(dir), 10000 - 600);
    // The second checkpoint writes 1200 kopecks off the starting 10000.
    tick();
    QCOMPARE(storedBalance(dir), 10000 - 1200);
    // Only the balance: the rest of the file stays as it was.
    QVERIFY(readBytes(Settings::settingsPath(dir)).contains("[tarif]\r\n00:00 - 24:00   360,00=1\r\n"));
    // Checkpoints log nothing: the three lines are the separator, Load and Connection.
    QCOMPARE(logLines(dir).size(), 3);
}

void TestConnectionRoad::noCheckpointWhileTheBalanceStands()
{
    const QString dir = m_dir->path();
    // A zero tariff, so the balance never moves.
    QVERIFY(writeBytes(Settings::settingsPath(dir), fileWithTariff("00:00 - 24:00   000,00")));
    m_strip->Form_Load(dir);
    const ino_t loaded = inode(Settings::settingsPath(dir));
    m_probe.onLine = true;
    // Three minutes of ticks, with the first at second zero, so the label reads 2:59.
    for (int second = 0; second < 3 * FrmKalvine::kCheckpointSeconds; ++second)
        tick();
    QCOMPARE(m_strip->LblTime->text(), QStringLiteral(" 0 : 2 : 59"));
    // With nothing charged, the checkpoints write nothing and the file is the one Form_Load left.
    QCOMPARE(inode(Settings::settingsPath(dir)), loaded);
}

void TestConnectionRoad::disconnectionStoresStartMinusMoney_data()
{
    QTest::addColumn<QByteArray>("tariff");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("money");
    QTest::addColumn<qint64>("balance");

    // Seconds after the connecting tick. 3600 s at 16,70 gives exactly 16,70. 1000 s at 999,99
    // gives 277,775, shown as 277,78, which takes the balance to -177,78. 185 s at 20,03 gives
    // 1,0293, shown as 1,03.
    QTest::newRow("an hour at 16,70") << QByteArray("00:00 - 24:00   016,70") << 3600
                                      << QStringLiteral("16,70") << qint64(10000 - 1670);
    QTest::newRow("below zero") << QByteArray("00:00 - 24:00   999,99") << 1000
                                << QStringLiteral("277,78") << qint64(10000 - 27778);
    QTest::newRow("three minutes, two checkpoints")
        << QByteArray("00:00 - 24:00   020,03") << 185 << QStringLiteral("1,03")
        << qint64(10000 - 103);
}

void TestConnectionRoad::disconnectionStoresStartMinusMoney()
{
    QFETCH(QByteArray, tariff);
    QFETCH(int, seconds);
    QFETCH(QString, money);
    QFETCH(qint64, balance);

    const QString dir = m_dir->path();
    QVERIFY(writeBytes(Settings::settingsPath(dir), fileWithTariff(tariff)));
    m_strip->Form_Load(dir);
    m_probe.onLine = true;
    tick();
    for (int second = 0; second < seconds; ++second)
        tick();
    QCOMPARE(m_strip->LblMoney->text(), money);
    m_probe.onLine = false;
    tick();

    // All three places agree: the running balance, the balance in force and the file hold the
    // start minus the money shown, even after checkpoints wrote in between. The log's last line
    // shows the same figure.
    QCOMPARE(m_strip->runningBalance(), balance);
    QCOMPARE(m_strip->settings().balance, balance);
    QCOMPARE(storedBalance(dir), balance);
    QCOMPARE(logLines(dir).last(), QStringLiteral(" Account = ") + m_strip->LblOstat->text());
}

// A hand-edited list without a ticked line refuses the save at the end of a
// connection; the money spent is stored all the same.
void TestConnectionRoad::refusedSaveAtTheEndStillStoresTheBalance()
{
    const QString dir = m_dir->path();
    QVERIFY(writeBytes(Settings::settingsPath(dir),
                       "[ostatok]\r\nOstR=100\r\nOstK=00\r\n[other]\r\nKor=0\r\n"
                       "[tarif]\r\n00:00 - 24:00   360,00=0\r\n"));
    // The only tariff line is unticked (=0).
    m_strip->Form_Load(dir);
    m_probe.onLine = true;
    tick();
    tick(10);
    m_probe.onLine = false;
    tick();

    // The tariff fields' own price stood in for the missing tick: 16,70.
    QCOMPARE(m_strip->LblMoney->text(), QStringLiteral("0,05"));
    // One box, titled with the tariff list error, comes at the end of the connection.
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().at(0).title, QStringLiteral("Ошибка в списке тарифов"));
    // 100,00 - 0,05 is stored anyway, and the line keeps its =0.
    QCOMPARE(storedBalance(dir), 9995);
    QVERIFY(readBytes(Settings::settingsPath(dir)).contains("360,00=0\r\n"));
}

namespace {

bool shownRed(const QLabel *label)
{
    // Red is judged by the label palette's WindowText colour only.
    return label->palette().color(QPalette::WindowText) == QColor(Qt::red);
}

} // namespace

void TestConnectionRoad::lowBalanceTurnsRedAndIsToldOnceAConnection()
{
    const QString dir = m_dir->path();
    QVERIFY(writeBytes(Settings::settingsPath(dir),
                       fileWithTariff("00:00 - 24:00   360,00") + "[limits]\r\nWarn=99,50\r\n"));
    m_strip->Form_Load(dir);
    QVERIFY(!shownRed(m_strip->LblOstat));
    m_probe.onLine = true;
    tick();
    tick(4);
    QCOMPARE(m_strip->runningBalance(), 9960);
    // 9960 is still above the limit.
    QVERIFY(!shownRed(m_strip->LblOstat));
    QVERIFY(m_notifier.shown.isEmpty());

    tick();
    QCOMPARE(m_strip->runningBalance(), 9950);
    // Reaching the limit exactly is enough to turn the label red and notify: 9950 against 9950.
    QVERIFY(shownRed(m_strip->LblOstat));
    QCOMPARE(m_notifier.shown.size(), 1);
    QVERIFY(m_notifier.shown.at(0).body.contains(QStringLiteral("99,50")));
    tick(30);
    // Thirty more seconds below the limit bring no second notice within the same connection.
    QCOMPARE(m_notifier.shown.size(), 1);

    // The next connection is told again.
    m_probe.onLine = false;
    tick();
    // Off line the label stays red, since the stored balance is still at the limit.
    QVERIFY(shownRed(m_strip->LblOstat));
    m_probe.onLine = true;
    tick();
    // The new connection's first tick already finds the balance at the limit and gives the notice
    // again.
    QCOMPARE(m_notifier.shown.size(), 2);
}

void TestConnectionRoad::hangsUpOnceWhenTheBalanceReachesZero_data()
{
    QTest::addColumn<QByteArray>("hangUp");
    QTest::addColumn<int>("hangUps");
    QTest::newRow("asked for") << QByteArray("1") << 1;
    QTest::newRow("not asked for") << QByteArray("0") << 0;
}

void TestConnectionRoad::hangsUpOnceWhenTheBalanceReachesZero()
{
    QFETCH(QByteArray, hangUp);
    QFETCH(int, hangUps);

    const QString dir = m_dir->path();
    // A balance of 0,25 at 10 kopecks a second lasts two and a half seconds.
    QVERIFY(writeBytes(Settings::settingsPath(dir),
                       QByteArray("[ostatok]\r\nOstR=0\r\nOstK=25\r\n[other]\r\nKor=0\r\n"
                                  "[tarif]\r\n00:00 - 24:00   360,00=1\r\n[limits]\r\nHangUp=")
                           + hangUp + "\r\n"));
    m_dialUp.active = {{42, QStringLiteral("ppp0")}};
    m_strip->Form_Load(dir);
    m_probe.onLine = true;
    tick();
    tick(2);
    // After two seconds 5 kopecks remain, so there is no hang-up yet.
    QVERIFY(m_dialUp.hungUp.isEmpty());
    tick();
    // The third second takes the balance to -5. A hang-up is asked only when HangUp=1.
    QCOMPARE(m_strip->runningBalance(), -5);
    QCOMPARE(m_dialUp.hungUp.size(), hangUps);
    // The link takes a moment to go; the meter asks once.
    tick();
    tick();
    QCOMPARE(m_dialUp.hungUp.size(), hangUps);

    m_probe.onLine = false;
    tick();
    // Five seconds were counted before going off line: 25 - 50 = -25 kopecks. storedBalance reads
    // the minus from the text.
    QCOMPARE(storedBalance(dir), -25);
    // The last four log lines are Disconnection, Time, Money and Account.
    QVERIFY(logLines(dir).at(logLines(dir).size() - 4).endsWith(QLatin1String(" - Disconnection")));
}

void TestConnectionRoad::newLimitsHoldAtOnceAndAreStored()
{
    const QString dir = m_dir->path();
    m_strip->Form_Load(dir);
    // The default file has no limits section until a limit is set.
    QVERIFY(!readBytes(Settings::settingsPath(dir)).contains("[limits]"));

    // 15000 kopecks is above the 10000 balance, so the label turns red at once and the section is
    // appended to the end of the file.
    m_strip->setLimits(15000, true);

    QVERIFY(shownRed(m_strip->LblOstat));
    QVERIFY(readBytes(Settings::settingsPath(dir)).endsWith("[limits]\r\nWarn=150,00\r\nHangUp=1\r\n\r\n"));
    // OK in the options keeps them.
    m_strip->mnuOptions_Click();
    // OK in the options saves the settings, and the limits must survive that save.
    m_strip->options()->CmdOK_Click();
    QVERIFY(readBytes(Settings::settingsPath(dir)).contains("[limits]\r\nWarn=150,00\r\nHangUp=1\r\n"));
    // Clearing the warning writes Warn with an empty value rather than dropping the key.
    m_strip->setLimits(std::nullopt, false);
    QVERIFY(!shownRed(m_strip->LblOstat));
    QVERIFY(readBytes(Settings::settingsPath(dir)).contains("[limits]\r\nWarn=\r\nHangUp=0\r\n"));
}

namespace {

QList<ConnectionRecord> historyIn(const QString &dir)
{
    // Opens the history file in the folder. If it does not open, the result is an empty list.
    History history(QDir(dir).filePath(QStringLiteral("kalvine-history.sqlite")));
    return history.open() ? history.connections() : QList<ConnectionRecord>();
}

} // namespace

// A row from the connection's first tick, brought up to date at each
// checkpoint and ended with what the log and the settings file hold.
void TestConnectionRoad::historyKeepsEachConnection()
{
    const QString dir = m_dir->path();
    QVERIFY(writeBytes(Settings::settingsPath(dir),
                       fileWithTariff("00:00 - 24:00   360,00")
                           .replace("Kor=0\r\n", "Kor=0\r\nLink=ppp0\r\n")));
    m_strip->Form_Load(dir);
    m_probe.onLine = true;
    tick();
    QList<ConnectionRecord> rows = historyIn(dir);
    QCOMPARE(rows.size(), 1);
    // started is the local time of the first tick on line.
    QCOMPARE(rows.at(0).started, m_clock.localNow());
    QCOMPARE(rows.at(0).endedBy, QString());
    QCOMPARE(rows.at(0).tariff, QStringLiteral("00:00 - 24:00   360,00"));
    QCOMPARE(rows.at(0).link, QStringLiteral("ppp0"));

    tick(FrmKalvine::kCheckpointSeconds);
    rows = historyIn(dir);
    // The checkpoint updates the same row: a minute and 100,00 - 6,00.
    QCOMPARE(rows.at(0).seconds, FrmKalvine::kCheckpointSeconds);
    QCOMPARE(rows.at(0).balance, 10000 - 600);

    tick(5);
    m_probe.onLine = false;
    tick();
    rows = historyIn(dir);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).endedBy, QStringLiteral("disconnect"));
    // 60 + 5 seconds and 650 kopecks at ten a second; the off-line tick adds no second.
    QCOMPARE(rows.at(0).seconds, 65);
    QCOMPARE(rows.at(0).money, 650);
    QCOMPARE(rows.at(0).balance, storedBalance(dir));
    // Money::balanceText formats the row's balance the same way the log line shows it.
    QCOMPARE(logLines(dir).last(), QStringLiteral(" Account = ") + Money::balanceText(rows.at(0).balance));

    // The next connection, cut short by the exit.
    m_probe.onLine = true;
    tick();
    tick(3);
    m_strip->Form_Unload();
    rows = historyIn(dir);
    QCOMPARE(rows.size(), 2);
    // at(0) is now the second connection, so the list comes newest first. The exit ends it as
    // "exit" with the balance written at exit.
    QCOMPARE(rows.at(0).endedBy, QStringLiteral("exit"));
    QCOMPARE(rows.at(0).balance, storedBalance(dir));
}

void TestConnectionRoad::historyOfAMeterThatDiedIsEndedAsCrash()
{
    const QString dir = m_dir->path();
    {
        History history(QDir(dir).filePath(QStringLiteral("kalvine-history.sqlite")));
        QVERIFY(history.open());
        ConnectionRecord left;
        left.started = m_clock.localNow().addSecs(-600);
        left.ended = m_clock.localNow().addSecs(-300);
        left.seconds = 300;
        left.money = 139;
        left.balance = 9861;
        QVERIFY(history.begin(left) != 0);
    }
    m_strip->Form_Load(dir);
    const QList<ConnectionRecord> rows = historyIn(dir);
    QCOMPARE(rows.size(), 1);
    // Form_Load ends the open row as "crash" and keeps its last stored balance.
    QCOMPARE(rows.at(0).endedBy, QStringLiteral("crash"));
    QCOMPARE(rows.at(0).balance, 9861);
}

// A folder the history cannot be written in: one warning, and the counting,
// the log and the settings file go on as ever.
void TestConnectionRoad::historyThatCannotBeWrittenIsToldOnce()
{
    const QString dir = m_dir->path();
    // A folder at the history file's path keeps the file from opening.
    QVERIFY(QDir(dir).mkdir(QStringLiteral("kalvine-history.sqlite")));
    m_strip->Form_Load(dir);
    m_probe.onLine = true;
    tick();
    // By the first tick on line, one warning naming the file has been shown.
    QCOMPARE(MessageBox::shown().size(), 1);
    QVERIFY(MessageBox::shown().at(0).text.contains(QStringLiteral("kalvine-history.sqlite")));
    tick(FrmKalvine::kCheckpointSeconds);
    m_probe.onLine = false;
    tick();
    // No further box comes at the checkpoint or at the end of the connection.
    QCOMPARE(MessageBox::shown().size(), 1);
    QVERIFY(storedBalance(dir) < 10000);
    // Seven lines as in oneConnection: the separator, Load, Connection, Disconnection and the
    // three totals.
    QCOMPARE(logLines(dir).size(), 7);
}

void TestConnectionRoad::statisticsShowTheHistoryAndSetTheLimits()
{
    const QString dir = m_dir->path();
    m_strip->Form_Load(dir);
    m_probe.onLine = true;
    tick();
    tick(9);
    m_probe.onLine = false;
    tick();

    // The menu action opens the statistics window and sets Statistics.
    m_strip->mnuStat->trigger();
    QVERIFY(m_strip->Statistics);
    QVERIFY(m_strip->Statistics->isVisible());
    QCOMPARE(m_strip->Statistics->windowTitle(), QStringLiteral("Статистика"));

    // The window's signal reaches the strip directly. 500 kopecks is written as Warn=5,00 and
    // holds in the settings at once.
    emit m_strip->Statistics->limitsChanged(500, false);
    QVERIFY(readBytes(Settings::settingsPath(dir)).contains("[limits]\r\nWarn=5,00\r\nHangUp=0\r\n"));
    QCOMPARE(m_strip->settings().warnBelow, std::optional<qint64>(500));
    m_strip->Statistics->hide();
}

QTEST_MAIN(TestConnectionRoad)
#include "TestConnectionRoad.moc"
