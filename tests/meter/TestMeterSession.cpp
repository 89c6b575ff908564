// The meter without a window, from the first tick of a connection to its
// disconnection, with a fake network state and a fake clock: the counting,
// the balance it carries over, the checkpoints, the history, the limits, a
// sleep of the machine, and what OK of the options puts in force.
#include "../support/FileAccessGuard.h"
#include "../support/MeterRig.h"
#include "../support/StoredFiles.h"
#include "../support/TestFiles.h"
#include "values/Money.h"
#include "values/TimeText.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

namespace {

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
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// A settings file with one tariff line in force and a balance of 100,00.
QByteArray fileWithTariff(const QByteArray &line)
{
    return "[ostatok]\r\nOstR=100\r\nOstK=00\r\n[other]\r\nKor=0\r\n[tarif]\r\n" + line
           + "=1\r\n";
}

// The default file with another balance. A full save also writes the two
// empty program slots, as one line of empty name.
QByteArray defaultFileWithBalance(const QByteArray &ostR, const QByteArray &ostK, bool fullSave)
{
    return "[ostatok]\r\nOstR=" + ostR + "\r\nOstK=" + ostK + "\r\n\r\n"
           "[show]\r\nTime=1\r\nMoney=1\r\nOstat=1\r\nTsys=1\r\n\r\n"
           "[other]\r\nKor=5\r\nLeft=6030\r\nTop=-30\r\nLanguage=1\r\nAlt=1\r\n\r\n"
           "[tarif]\r\n20:00 - 08:00   016,70=1\r\n08:00 - 20:00   020,03=0\r\n\r\n"
           "[files]\r\n/usr/bin/x-www-browser=0\r\n"
           + QByteArray(fullSave ? "=0\r\n" : "") + "\r\n";
}

} // namespace

Q_DECLARE_METATYPE(TariffEntry)
Q_DECLARE_METATYPE(Settings::SaveOutcome)
class TestMeterSession : public QObject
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
    void sleepEndsTheConnectionAtTheLastTick_data();
    void sleepEndsTheConnectionAtTheLastTick();
    void aShortPauseIsNoSleep();
    void lowBalanceIsToldOnceAConnection();
    void hangsUpOnceWhenTheBalanceReachesZero_data();
    void hangsUpOnceWhenTheBalanceReachesZero();
    void newLimitsHoldAtOnceAndAreStored();
    void okOutcomes_data();
    void okOutcomes();
    void refusedOkAfterAFailedWriteChangesNothing();
    void tariffInForceFollowsOnlyConfirmedLists();
    void historyKeepsEachConnection();
    void historyOfAMeterThatDiedIsEndedAsCrash();
    void historyThatCannotBeWrittenIsToldOnce();
    void countsOnlyTheChosenConnections();
    void disconnectEndsThroughTheManagerAndTellsWhatStaysUp();
    void chosenConnectionsHoldAtOnceAndAreStored();
    void okKeepsWhatWasSetElsewhereMeanwhile();
    void bytesOfEachConnectionReachTheHistory();
    void dataWarningOncePerPeriodAcrossRestarts();
    void exitCountsTheBytesToTheLastMoment();
    void okDuringAConnectionPricesTheNextOne();
    void theBillingPeriodFollowsTheClockOffLine();
    void dataLimitHangsUpOnTheWholePeriodsData();
    void roamingPricesFromTheSecondItBegins();
    void allowanceRunsOutMidConnection();
    void modemComingBackUnderANewPathIsTheSameModem();
    void withoutAModemThePlanPricesHomeOnly_data();
    void withoutAModemThePlanPricesHomeOnly();
    void bytesOfTheLastSecondArePaidAtTheEnd();
    void roamingWithoutRoamingPricesSaysTheHomePricesApply();

private:
    void start(const QByteArray &file = QByteArray())
    {
        if (!file.isNull())
            QVERIFY(writeBytes(Settings::settingsPath(m_dir->path()), file));
        m_meter->load();
    }
    const Reading &tick(int seconds = 1)
    {
        m_rig->clock.advance(seconds);
        return m_meter->tick();
    }
    QString dir() const { return m_dir->path(); }
    // A connection of 1,5 MB at home that ended `days` days before the clock's now.
    void addEarlierConnection(int days)
    {
        History history(Settings::historyPath(dir()), m_rig->clock);
        QVERIFY(history.open());
        ConnectionRecord earlier;
        earlier.started = m_rig->clock.localNow().addDays(days);
        earlier.ended = earlier.started.addSecs(600);
        earlier.received = 1'400'000;
        earlier.sent = 100'000;
        earlier.endedBy = QStringLiteral("disconnect");
        QVERIFY(history.begin(earlier) != 0);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MeterRig> m_rig;
    MeterSession *m_meter = nullptr;
    // Every warning the meter asked the user to read, as its title.
    QStringList m_warnings;
};

void TestMeterSession::initTestCase()
{
    // The log shows money with the locale's separator.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestMeterSession::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_rig = std::make_unique<MeterRig>(m_dir->path());
    m_meter = &m_rig->meter;
    m_warnings.clear();
    connect(m_meter, &MeterSession::warning, this,
            [this](const QString &title, const QString &text) { m_warnings << title + u'|' + text; });
}

void TestMeterSession::cleanup()
{
    m_rig.reset();
    QFile::setPermissions(dir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                     | QFileDevice::ExeOwner);
    m_dir.reset();
}

void TestMeterSession::oneConnection()
{
    start();
    const QByteArray defaults = readBytes(Settings::settingsPath(dir()));

    Reading r = m_meter->tick();
    QVERIFY(!r.onLine);
    QCOMPARE(r.now, QDateTime(QDate(2024, 3, 1), QTime(12, 0, 0)));
    QCOMPARE(r.balance, 10000);
    QCOMPARE(logLines(dir()).size(), 2);

    m_rig->probe.onLine = true;
    r = tick();
    QVERIFY(r.onLine);
    QCOMPARE(r.elapsed, 5); // the correction alone
    QCOMPARE(r.money, 2); // five seconds at 16,70 an hour
    QCOMPARE(logLines(dir()).size(), 3);
    QVERIFY(logLines(dir()).at(2).endsWith(QLatin1String(" - Connection")));

    // Ten seconds counted at 16,70 an hour.
    r = tick(5);
    QCOMPARE(r.elapsed, 10);
    QCOMPARE(r.money, 5);
    QCOMPARE(r.balance, 9995);
    QCOMPARE(r.now, QDateTime(QDate(2024, 3, 1), QTime(12, 0, 6)));
    // The balance in force stays the one from before the connection meanwhile.
    // The first tick was a checkpoint, so the file holds its balance, and the
    // history row its charge; the charge since waits for the next one.
    QCOMPARE(m_meter->settings().balance, 10000);
    QCOMPARE(storedBalance(dir()), 9998);
    QCOMPARE(historyIn(dir()).value(0).money, 2);

    m_rig->probe.onLine = false;
    r = tick();
    QVERIFY(!r.onLine);
    const QStringList log = logLines(dir());
    QCOMPARE(log.size(), 7);
    QVERIFY(log.at(3).endsWith(QLatin1String(" - Disconnection")));
    QCOMPARE(log.mid(4), (QStringList{QStringLiteral(" Time =  0 : 0 : 10"),
                                      QStringLiteral(" Money = 0,05"),
                                      QStringLiteral(" Account = 99,95")}));
    QCOMPARE(m_meter->settings().balance, 9995);
    QCOMPARE(readBytes(Settings::settingsPath(dir())), defaultFileWithBalance("99", "95", true));
    // The reading keeps the last totals.
    QCOMPARE(r.elapsed, 10);
    QCOMPARE(r.money, 5);

    // Off line again: nothing more is logged or written.
    r = tick();
    QCOMPARE(logLines(dir()).size(), 7);
    QCOMPARE(r.balance, 9995);
    QVERIFY(m_warnings.isEmpty());
}

void TestMeterSession::countingIgnoresTheTimeOfDay_data()
{
    QTest::addColumn<QTime>("start");
    QTest::addColumn<int>("jump"); // the local clock moved by this, once, while on line
    QTest::addColumn<QTime>("clockShown");

    QTest::newRow("across midnight") << QTime(23, 59, 57) << 0 << QTime(0, 0, 3);
    QTest::newRow("clock set back an hour") << QTime(12, 0, 0) << -3600 << QTime(11, 0, 6);
    QTest::newRow("clock put forward an hour") << QTime(12, 0, 0) << 3600 << QTime(13, 0, 6);
}

void TestMeterSession::countingIgnoresTheTimeOfDay()
{
    QFETCH(QTime, start);
    QFETCH(int, jump);
    QFETCH(QTime, clockShown);

    m_rig->clock.setLocalTime(QDateTime(QDate(2024, 3, 1), start));
    this->start();
    m_rig->probe.onLine = true;
    QCOMPARE(tick().elapsed, 5);
    m_rig->clock.setLocalTime(m_rig->clock.localNow().addSecs(jump));
    for (int second = 6; second <= 10; ++second)
        QCOMPARE(tick().elapsed, second);
    QCOMPARE(m_meter->reading().now.time(), clockShown);
    QCOMPARE(m_meter->reading().money, 5);

    m_rig->probe.onLine = false;
    tick();
    QVERIFY(readBytes(Settings::settingsPath(dir())).startsWith("[ostatok]\r\nOstR=99\r\nOstK=95\r\n"));
}

void TestMeterSession::exitWhileOnLineStoresTheRunningBalance()
{
    start();
    m_rig->probe.onLine = true;
    tick();
    QCOMPARE(tick(5).balance, 9995);

    m_meter->unload(true);

    // The exit writes the balance and the place, nothing else.
    QCOMPARE(readBytes(Settings::settingsPath(dir())), defaultFileWithBalance("99", "95", false));
    const QStringList log = logLines(dir());
    QCOMPARE(log.size(), 4);
    QVERIFY(log.at(2).endsWith(QLatin1String(" - Connection")));
    QVERIFY(log.at(3).endsWith(QLatin1String(" - Unload")));
    QVERIFY(m_warnings.isEmpty());
}

void TestMeterSession::startThenExitAddsThreeLogLines()
{
    QVERIFY(writeBytes(Settings::logPath(dir()), "earlier\r\n"));
    start();
    m_meter->tick();
    m_meter->unload(true);
    // A second unload, as a signal after the window closed, writes nothing.
    m_meter->unload(true);

    const QStringList log = logLines(dir());
    QCOMPARE(log.size(), 4);
    QCOMPARE(log.at(0), QStringLiteral("earlier"));
    QCOMPARE(log.at(1), QStringLiteral("-------------------------- "));
    QVERIFY(log.at(2).endsWith(QLatin1String(" - Load")));
    QVERIFY(log.at(3).endsWith(QLatin1String(" - Unload")));
}

void TestMeterSession::linkFromTheFileReachesTheProbe()
{
    start("[other]\r\nLink= wwan0 \r\n[tarif]\r\n00:00 - 24:00   001,00=1\r\n");
    m_meter->tick();
    QCOMPARE(m_rig->probe.lastLink, QStringLiteral("wwan0"));

    // A save keeps the key as it was read.
    m_rig->probe.onLine = true;
    tick();
    m_rig->probe.onLine = false;
    tick();
    QVERIFY(readBytes(Settings::settingsPath(dir())).contains("\r\nLink= wwan0\r\n"));
}

// A crash or a power cut in a long connection loses at most a minute of
// charge: the running balance reaches the file once a minute while on line.
void TestMeterSession::runningBalanceReachesTheFileEveryMinute()
{
    // 360,00 an hour: ten kopecks a second.
    start(fileWithTariff("00:00 - 24:00   360,00"));
    m_rig->probe.onLine = true;
    QCOMPARE(tick().balance, 10000);

    tick(MeterSession::kCheckpointSeconds - 1);
    QCOMPARE(storedBalance(dir()), 10000);
    QCOMPARE(tick().balance, 10000 - 600);
    QCOMPARE(storedBalance(dir()), 10000 - 600);

    // Every second between checkpoints leaves the file alone.
    const ino_t written = inode(Settings::settingsPath(dir()));
    for (int second = 1; second < MeterSession::kCheckpointSeconds; ++second)
        tick();
    QCOMPARE(inode(Settings::settingsPath(dir())), written);
    QCOMPARE(storedBalance(dir()), 10000 - 600);
    tick();
    QCOMPARE(storedBalance(dir()), 10000 - 1200);
    // Only the balance: the rest of the file stays as it was.
    QVERIFY(readBytes(Settings::settingsPath(dir())).contains("[tarif]\r\n00:00 - 24:00   360,00=1\r\n"));
    QCOMPARE(logLines(dir()).size(), 3);
}

void TestMeterSession::noCheckpointWhileTheBalanceStands()
{
    start(fileWithTariff("00:00 - 24:00   000,00"));
    const ino_t loaded = inode(Settings::settingsPath(dir()));
    m_rig->probe.onLine = true;
    for (int second = 0; second < 3 * MeterSession::kCheckpointSeconds; ++second)
        tick();
    QCOMPARE(m_meter->reading().elapsed, 179);
    QCOMPARE(inode(Settings::settingsPath(dir())), loaded);
}

void TestMeterSession::disconnectionStoresStartMinusMoney_data()
{
    QTest::addColumn<QByteArray>("tariff");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("money");
    QTest::addColumn<qint64>("balance");

    QTest::newRow("an hour at 16,70") << QByteArray("00:00 - 24:00   016,70") << 3600
                                      << QStringLiteral("16,70") << qint64(10000 - 1670);
    QTest::newRow("below zero") << QByteArray("00:00 - 24:00   999,99") << 1000
                                << QStringLiteral("277,78") << qint64(10000 - 27778);
    QTest::newRow("three minutes, two checkpoints")
        << QByteArray("00:00 - 24:00   020,03") << 185 << QStringLiteral("1,03")
        << qint64(10000 - 103);
}

void TestMeterSession::disconnectionStoresStartMinusMoney()
{
    QFETCH(QByteArray, tariff);
    QFETCH(int, seconds);
    QFETCH(QString, money);
    QFETCH(qint64, balance);

    start(fileWithTariff(tariff));
    m_rig->probe.onLine = true;
    tick();
    for (int second = 0; second < seconds; ++second)
        tick();
    m_rig->probe.onLine = false;
    tick();

    QCOMPARE(m_meter->runningBalance(), balance);
    QCOMPARE(m_meter->settings().balance, balance);
    QCOMPARE(storedBalance(dir()), balance);
    const QStringList log = logLines(dir());
    QCOMPARE(log.at(log.size() - 2), QStringLiteral(" Money = ") + money);
    QCOMPARE(log.last(), QStringLiteral(" Account = ") + Money::balanceText(balance));
}

// A hand-edited list without a ticked line refuses the save at the end of a
// connection; the money spent is stored all the same, at the price of the
// tariff fields, 16,70, since no line was ever ticked.
void TestMeterSession::refusedSaveAtTheEndStillStoresTheBalance()
{
    start("[ostatok]\r\nOstR=100\r\nOstK=00\r\n[other]\r\nKor=0\r\n"
          "[tarif]\r\n00:00 - 24:00   360,00=0\r\n");
    QCOMPARE(m_meter->tariff().price, 1670);
    m_rig->probe.onLine = true;
    tick();
    QCOMPARE(tick(10).money, 5);
    m_rig->probe.onLine = false;
    tick();

    QCOMPARE(m_warnings.size(), 1);
    QVERIFY(m_warnings.at(0).startsWith(QStringLiteral("Ошибка в списке тарифов|")));
    QCOMPARE(storedBalance(dir()), 9995);
    QVERIFY(readBytes(Settings::settingsPath(dir())).contains("360,00=0\r\n"));
}

void TestMeterSession::sleepEndsTheConnectionAtTheLastTick_data()
{
    QTest::addColumn<bool>("upAfterSleep");
    QTest::newRow("the link is down after it") << false;
    QTest::newRow("the link is still up after it") << true;
}

// A suspend is not connection time: the connection ends at the last tick
// before the sleep, with its totals, its balance and its row, and a link
// still up afterwards is a new connection from the correction.
void TestMeterSession::sleepEndsTheConnectionAtTheLastTick()
{
    QFETCH(bool, upAfterSleep);

    // 360,00 an hour: ten kopecks a second.
    start(fileWithTariff("00:00 - 24:00   360,00"));
    m_rig->probe.onLine = true;
    tick();
    tick(20);
    const QDateTime lastTick = m_rig->clock.localNow();

    m_rig->clock.sleep(8 * 3600);
    m_rig->probe.onLine = upAfterSleep;
    const Reading r = tick();

    QStringList log = logLines(dir());
    QVERIFY(log.at(3).endsWith(QLatin1String(" - Disconnection")));
    QCOMPARE(log.mid(4, 3), (QStringList{QStringLiteral(" Time =  0 : 0 : 20"),
                                         QStringLiteral(" Money = 2,00"),
                                         QStringLiteral(" Account = 98,00")}));
    QCOMPARE(storedBalance(dir()), 9800);
    QCOMPARE(m_meter->settings().balance, 9800);
    const QList<ConnectionRecord> rows = historyIn(dir());
    const ConnectionRecord slept = rows.last();
    QCOMPARE(slept.endedBy, QStringLiteral("suspend"));
    QCOMPARE(slept.ended, lastTick);
    QCOMPARE(slept.seconds, 20);
    QCOMPARE(slept.balance, 9800);

    QCOMPARE(r.onLine, upAfterSleep);
    QCOMPARE(rows.size(), upAfterSleep ? 2 : 1);
    if (upAfterSleep) {
        QVERIFY(log.last().endsWith(QLatin1String(" - Connection")));
        QCOMPARE(r.elapsed, 0);
        QCOMPARE(r.balance, 9800);
        QCOMPARE(tick(10).balance, 9700);
    } else {
        QCOMPARE(log.size(), 7);
        QCOMPARE(r.balance, 9800);
    }
}

// Ticks late by a busy machine or a dialog are no sleep.
void TestMeterSession::aShortPauseIsNoSleep()
{
    start(fileWithTariff("00:00 - 24:00   360,00"));
    m_rig->probe.onLine = true;
    tick();
    tick(30);
    m_rig->clock.sleep(MeterSession::kSleepSeconds);
    QCOMPARE(tick().elapsed, 30 + MeterSession::kSleepSeconds + 1);
    QCOMPARE(logLines(dir()).size(), 3);
}

void TestMeterSession::lowBalanceIsToldOnceAConnection()
{
    start(fileWithTariff("00:00 - 24:00   360,00") + "[limits]\r\nWarn=99,50\r\n");
    QVERIFY(!m_meter->reading().lowBalance);
    m_rig->probe.onLine = true;
    tick();
    QVERIFY(!tick(4).lowBalance);
    QVERIFY(m_rig->notifier.shown.isEmpty());

    const Reading r = tick();
    QCOMPARE(r.balance, 9950);
    QVERIFY(r.lowBalance);
    QCOMPARE(m_rig->notifier.shown.size(), 1);
    QCOMPARE(m_rig->notifier.shown.at(0).body,
             QStringLiteral("Остаток на счете 99,50: не больше порога 99,50."));
    tick(30);
    QCOMPARE(m_rig->notifier.shown.size(), 1);

    // The next connection is told again.
    m_rig->probe.onLine = false;
    QVERIFY(tick().lowBalance);
    m_rig->probe.onLine = true;
    tick();
    QCOMPARE(m_rig->notifier.shown.size(), 2);
}

void TestMeterSession::hangsUpOnceWhenTheBalanceReachesZero_data()
{
    QTest::addColumn<QByteArray>("hangUp");
    QTest::addColumn<int>("hangUps");
    QTest::newRow("asked for") << QByteArray("1") << 1;
    QTest::newRow("not asked for") << QByteArray("0") << 0;
}

void TestMeterSession::hangsUpOnceWhenTheBalanceReachesZero()
{
    QFETCH(QByteArray, hangUp);
    QFETCH(int, hangUps);

    m_rig->dialUp.active = {{42, QStringLiteral("ppp0")}};
    start(QByteArray("[ostatok]\r\nOstR=0\r\nOstK=25\r\n[other]\r\nKor=0\r\n"
                     "[tarif]\r\n00:00 - 24:00   360,00=1\r\n[limits]\r\nHangUp=")
          + hangUp + "\r\n");
    m_rig->probe.onLine = true;
    tick();
    tick(2);
    QVERIFY(m_rig->dialUp.hungUp.isEmpty());
    QCOMPARE(tick().balance, -5);
    QCOMPARE(m_rig->dialUp.hungUp.size(), hangUps);
    // The link takes a moment to go; the meter asks once.
    tick();
    tick();
    QCOMPARE(m_rig->dialUp.hungUp.size(), hangUps);

    m_rig->probe.onLine = false;
    tick();
    QCOMPARE(storedBalance(dir()), -25);
    const QStringList log = logLines(dir());
    QVERIFY(log.at(log.size() - 4).endsWith(QLatin1String(" - Disconnection")));
}

void TestMeterSession::newLimitsHoldAtOnceAndAreStored()
{
    start();
    QVERIFY(!readBytes(Settings::settingsPath(dir())).contains("[limits]"));
    QSignalSpy balance(m_meter, &MeterSession::balanceChanged);

    m_meter->settingsInForce().setLimits(15000, true);

    QVERIFY(m_meter->reading().lowBalance);
    QCOMPARE(balance.size(), 1);
    QVERIFY(readBytes(Settings::settingsPath(dir())).endsWith("[limits]\r\nWarn=150,00\r\nHangUp=1\r\n\r\n"));
    // OK in the options keeps them.
    QCOMPARE(m_meter->commitEdited(m_meter->settings(), false), Settings::SaveOutcome::Saved);
    QVERIFY(readBytes(Settings::settingsPath(dir())).contains("[limits]\r\nWarn=150,00\r\nHangUp=1\r\n"));
    m_meter->settingsInForce().setLimits(std::nullopt, false);
    QVERIFY(!m_meter->reading().lowBalance);
    QVERIFY(readBytes(Settings::settingsPath(dir())).contains("[limits]\r\nWarn=\r\nHangUp=0\r\n"));
}

void TestMeterSession::okOutcomes_data()
{
    QTest::addColumn<QList<TariffEntry>>("tariffs");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<Settings::SaveOutcome>("outcome");
    QTest::addColumn<QString>("warning"); // the title, empty for none
    QTest::addColumn<bool>("inForce");    // the edited value is in force afterwards

    const QList<TariffEntry> ticked{{QStringLiteral("00:00 - 24:00   050,00"), true}};
    QTest::newRow("saved") << ticked << true << Settings::SaveOutcome::Saved << QString() << true;
    QTest::newRow("an empty list")
        << QList<TariffEntry>{} << true << Settings::SaveOutcome::EmptyList
        << QStringLiteral("Mistake in the list of the tariffs") << false;
    QTest::newRow("no line ticked")
        << QList<TariffEntry>{{QStringLiteral("00:00 - 24:00   050,00"), false}} << true
        << Settings::SaveOutcome::NoTick << QStringLiteral("Mistake in the list of the tariffs")
        << false;
    // The user confirmed it: it holds for the run though the file is behind.
    QTest::newRow("not written") << ticked << false << Settings::SaveOutcome::NotWritten
                                 << QStringLiteral("Kalvine") << true;
}

// OK hands the meter the edited value and gets the outcome back. The
// language and the alternative controls are committed whatever the outcome;
// anything else only with the value.
void TestMeterSession::okOutcomes()
{
    QFETCH(QList<TariffEntry>, tariffs);
    QFETCH(bool, writable);
    QFETCH(Settings::SaveOutcome, outcome);
    QFETCH(QString, warning);
    QFETCH(bool, inForce);

    start();
    const StoredSettings before = m_meter->settings();
    const QByteArray file = readBytes(Settings::settingsPath(dir()));
    StoredSettings edited = before;
    edited.tariffs = tariffs;
    edited.balance = 25050;
    edited.correction = 12;
    edited.language = 0;
    edited.altMode = 2;
    QSignalSpy balance(m_meter, &MeterSession::balanceChanged);

    Settings::SaveOutcome got;
    {
        FileAccessGuard asUser;
        QVERIFY2(asUser.active(), "cannot lower file permissions for the test");
        if (!writable)
            QVERIFY(QFile::setPermissions(dir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        got = m_meter->commitEdited(edited, true);
    }

    QCOMPARE(got, outcome);
    QCOMPARE(m_warnings.size(), warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty())
        QVERIFY2(m_warnings.at(0).startsWith(warning + u'|'), qPrintable(m_warnings.at(0)));
    const StoredSettings &now = m_meter->settings();
    QCOMPARE(now.language, qint16(0));
    QCOMPARE(now.altMode, qint16(2));
    QCOMPARE(now.balance, inForce ? 25050 : before.balance);
    QCOMPARE(m_meter->runningBalance(), inForce ? 25050 : before.balance);
    QCOMPARE(now.correction, inForce ? 12 : before.correction);
    QCOMPARE(now.tariffs, inForce ? tariffs : before.tariffs);
    QCOMPARE(m_meter->tariff().price, inForce ? 5000 : 1670);
    QCOMPARE(balance.size(), inForce ? 1 : 0);
    if (outcome == Settings::SaveOutcome::Saved)
        QCOMPARE(storedBalance(dir()), 25050);
    else
        QCOMPARE(readBytes(Settings::settingsPath(dir())), file);
}

// After a write failed, the file no longer holds what is in force, so
// Cancel keeps what is in force instead of reading it back. A refused OK in
// between must not have put its unconfirmed balance there.
void TestMeterSession::refusedOkAfterAFailedWriteChangesNothing()
{
    start();
    FileAccessGuard asUser;
    QVERIFY2(asUser.active(), "cannot lower file permissions for the test");
    QVERIFY(QFile::setPermissions(dir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    StoredSettings edited = m_meter->settings();
    edited.balance = 7000;
    QCOMPARE(m_meter->commitEdited(edited, true), Settings::SaveOutcome::NotWritten);
    QCOMPARE(m_meter->runningBalance(), 7000);

    StoredSettings refused = m_meter->settings();
    refused.balance = 99900;
    refused.tariffs.clear();
    QCOMPARE(m_meter->commitEdited(refused, true), Settings::SaveOutcome::EmptyList);
    QCOMPARE(m_meter->settings().balance, 7000);
    QCOMPARE(m_meter->runningBalance(), 7000);

    m_meter->reload(refused);
    QCOMPARE(m_meter->settings().balance, 7000);
    QCOMPARE(m_meter->runningBalance(), 7000);
    QCOMPARE(m_meter->settings().tariffs.size(), 2);
}

// The tariff in force is the list's rule on what was confirmed: a refused
// list leaves the price charged as it was.
void TestMeterSession::tariffInForceFollowsOnlyConfirmedLists()
{
    start(fileWithTariff("00:00 - 24:00   360,00"));
    QCOMPARE(m_meter->tariff().price, 36000);

    StoredSettings edited = m_meter->settings();
    edited.tariffs = {{QStringLiteral("00:00 - 24:00   036,00"), true}};
    QCOMPARE(m_meter->commitEdited(edited, true), Settings::SaveOutcome::Saved);
    QCOMPARE(m_meter->tariff().line, QStringLiteral("00:00 - 24:00   036,00"));

    edited.tariffs = {{QStringLiteral("00:00 - 24:00   999,00"), false}};
    QCOMPARE(m_meter->commitEdited(edited, true), Settings::SaveOutcome::NoTick);
    QCOMPARE(m_meter->tariff().price, 3600);

    // One kopeck a second is charged.
    m_rig->probe.onLine = true;
    tick();
    QCOMPARE(tick(100).money, 100);
}

// A row from the connection's first tick, brought up to date at each
// checkpoint and ended with what the log and the settings file hold.
void TestMeterSession::historyKeepsEachConnection()
{
    start(fileWithTariff("00:00 - 24:00   360,00").replace("Kor=0\r\n", "Kor=0\r\nLink=ppp0\r\n"));
    m_rig->probe.onLine = true;
    tick();
    QList<ConnectionRecord> rows = historyIn(dir());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).started, m_rig->clock.localNow());
    QCOMPARE(rows.at(0).endedBy, QString());
    QCOMPARE(rows.at(0).tariff, QStringLiteral("00:00 - 24:00   360,00"));
    QCOMPARE(rows.at(0).link, QStringLiteral("ppp0"));

    tick(MeterSession::kCheckpointSeconds);
    rows = historyIn(dir());
    QCOMPARE(rows.at(0).seconds, MeterSession::kCheckpointSeconds);
    QCOMPARE(rows.at(0).balance, 10000 - 600);

    tick(5);
    m_rig->probe.onLine = false;
    tick();
    rows = historyIn(dir());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).endedBy, QStringLiteral("disconnect"));
    QCOMPARE(rows.at(0).seconds, 65);
    QCOMPARE(rows.at(0).money, 650);
    QCOMPARE(rows.at(0).balance, storedBalance(dir()));
    QCOMPARE(logLines(dir()).last(), QStringLiteral(" Account = ") + Money::balanceText(rows.at(0).balance));

    // The next connection, cut short by the exit.
    m_rig->probe.onLine = true;
    tick();
    tick(3);
    m_meter->unload(true);
    rows = historyIn(dir());
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).endedBy, QStringLiteral("exit"));
    QCOMPARE(rows.at(0).balance, storedBalance(dir()));
}

void TestMeterSession::historyOfAMeterThatDiedIsEndedAsCrash()
{
    {
        History history(Settings::historyPath(dir()), m_rig->clock);
        QVERIFY(history.open());
        ConnectionRecord left;
        left.started = m_rig->clock.localNow().addSecs(-600);
        left.ended = m_rig->clock.localNow().addSecs(-300);
        left.seconds = 300;
        left.money = 139;
        left.balance = 9861;
        QVERIFY(history.begin(left) != 0);
    }
    start();
    const QList<ConnectionRecord> rows = historyIn(dir());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).endedBy, QStringLiteral("crash"));
    QCOMPARE(rows.at(0).balance, 9861);
}

// A folder the history cannot be written in: one warning, and the counting,
// the log and the settings file go on as ever.
void TestMeterSession::historyThatCannotBeWrittenIsToldOnce()
{
    QVERIFY(QDir(dir()).mkdir(QStringLiteral("kalvine-history.sqlite")));
    start();
    m_rig->probe.onLine = true;
    tick();
    QCOMPARE(m_warnings.size(), 1);
    QVERIFY(m_warnings.at(0).contains(QStringLiteral("kalvine-history.sqlite")));
    tick(MeterSession::kCheckpointSeconds);
    m_rig->probe.onLine = false;
    tick();
    QCOMPARE(m_warnings.size(), 1);
    QVERIFY(storedBalance(dir()) < 10000);
    QCOMPARE(logLines(dir()).size(), 7);
}

namespace {

NetworkLinks::Active active(const char *id, const char *type, const char *interface, bool metered)
{
    return {QLatin1String(id), QLatin1String(id) + QStringLiteral("-uuid"), QLatin1String(type),
            QLatin1String(interface), metered, QStringLiteral("/ac/") + QLatin1String(id)};
}

} // namespace

// With Metered chosen the free home network's default route does not count;
// the metered modem does, and the history names it.
void TestMeterSession::countsOnlyTheChosenConnections()
{
    start(fileWithTariff("00:00 - 24:00   360,00").replace("Kor=0\r\n", "Kor=0\r\nMetered=1\r\n"));
    m_rig->probe.onLine = true; // the home network's default route
    m_rig->links.set({active("Home", "802-11-wireless", "wlan0", false)});
    QVERIFY(!tick().onLine);

    m_rig->links.set({active("Home", "802-11-wireless", "wlan0", false),
                      active("Mobile", "gsm", "wwan0", true)});
    QVERIFY(tick().onLine);
    QVERIFY(tick(10).onLine);
    const ConnectionRecord row = historyIn(dir()).value(0);
    QCOMPARE(row.connection, QStringLiteral("Mobile"));
    QCOMPARE(row.link, QStringLiteral("wwan0"));

    m_rig->links.set({active("Home", "802-11-wireless", "wlan0", false)});
    QVERIFY(!tick().onLine);
    QCOMPARE(historyIn(dir()).value(0).endedBy, QStringLiteral("disconnect"));
    QCOMPARE(storedBalance(dir()), 10000 - 100);
}

// Disconnect ends the manager's paid connection through the manager, a pppd
// of its own by signal, and says which link stays up and why, once a command.
void TestMeterSession::disconnectEndsThroughTheManagerAndTellsWhatStaysUp()
{
    start();
    m_rig->links.set({active("Mobile", "gsm", "ppp0", true),
                      active("Home", "802-11-wireless", "wlan0", false)});
    m_rig->links.refusal = QStringLiteral("not authorized");
    m_rig->dialUp.active = {{10, QStringLiteral("ppp0")}, {11, QStringLiteral("ppp1")}};
    m_rig->dialUp.refused = {QStringLiteral("ppp1")};

    for (int command = 1; command <= 2; ++command) {
        m_meter->hangUp();
        // The manager's pppd is never signalled: it would only dial again.
        QCOMPARE(m_rig->dialUp.hungUp.size(), command);
        QCOMPARE(m_rig->dialUp.hungUp.last().name, QStringLiteral("ppp1"));
        QCOMPARE(m_rig->links.deactivated.size(), command);
        QCOMPARE(m_rig->links.deactivated.last().id, QStringLiteral("Mobile"));
        QCOMPARE(m_rig->notifier.shown.size(), 2 * command);
    }
    const QStringList bodies{m_rig->notifier.shown.at(0).body, m_rig->notifier.shown.at(1).body};
    QVERIFY2(bodies.contains(QStringLiteral("Соединение ppp1 не разорвано: его pppd запущен "
                                            "другим пользователем. Оно по-прежнему оплачивается.")),
             qPrintable(bodies.join(u'|')));
    QVERIFY2(bodies.contains(QStringLiteral("Соединение Mobile не разорвано: not authorized. Оно "
                                            "по-прежнему оплачивается.")),
             qPrintable(bodies.join(u'|')));

    // The same refusal again within one command is not told twice.
    emit m_rig->links.deactivationFailed(QStringLiteral("Mobile"), QStringLiteral("not authorized"));
    QCOMPARE(m_rig->notifier.shown.size(), 4);
}

void TestMeterSession::chosenConnectionsHoldAtOnceAndAreStored()
{
    start();
    m_rig->probe.onLine = true;
    m_rig->links.set({active("Hotel", "802-11-wireless", "wlan1", false)});
    m_meter->settingsInForce().setCounted(QString(), false, {QStringLiteral("Hotel-uuid")});
    QVERIFY(readBytes(Settings::settingsPath(dir())).contains("\r\nConnection=Hotel-uuid\r\n"));
    QVERIFY(tick().onLine);

    m_meter->settingsInForce().setCounted(QStringLiteral("ppp0"), false, {});
    m_rig->probe.onLine = false;
    QVERIFY(!tick().onLine);
    QCOMPARE(m_rig->probe.lastLink, QStringLiteral("ppp0"));
    const QByteArray file = readBytes(Settings::settingsPath(dir()));
    QVERIFY(file.contains("\r\nLink=ppp0\r\n"));
    QVERIFY(!file.contains("Connection="));
}

// The dialog's value was filled before the user chose what is counted and
// set the data limits in the statistics window: OK keeps those in force.
void TestMeterSession::okKeepsWhatWasSetElsewhereMeanwhile()
{
    start();
    StoredSettings edited = m_meter->settings();
    edited.correction = 9;
    m_meter->settingsInForce().setCounted(QString(), true, {});
    m_meter->settingsInForce().setDataLimits(15, 900, 1000);
    m_meter->settingsInForce().setLimits(5000, true);

    QCOMPARE(m_meter->commitEdited(edited, true), Settings::SaveOutcome::Saved);
    const StoredSettings &now = m_meter->settings();
    QCOMPARE(now.correction, 9);
    QVERIFY(now.metered);
    QCOMPARE(now.periodDay, 15);
    QCOMPARE(now.dataWarnMB, std::optional<qint64>(900));
    QCOMPARE(now.dataLimitMB, std::optional<qint64>(1000));
    QCOMPARE(now.warnBelow, std::optional<qint64>(5000));
    QVERIFY(now.hangUpAtZero);
}

// The bytes on the interface the default route leads through: from the
// connection's start, at each checkpoint and at its end.
void TestMeterSession::bytesOfEachConnectionReachTheHistory()
{
    start();
    m_rig->probe.onLine = true;
    m_rig->probe.routes = {QStringLiteral("ppp0"), QStringLiteral("ppp0")};
    m_rig->counters.bytes[QStringLiteral("ppp0")] = {1000, 500};
    tick();
    QCOMPARE(historyIn(dir()).value(0).received, std::optional<qint64>(0));

    m_rig->counters.bytes[QStringLiteral("ppp0")] = {51000, 10500};
    tick(MeterSession::kCheckpointSeconds);
    ConnectionRecord row = historyIn(dir()).value(0);
    QCOMPARE(row.received, std::optional<qint64>(50000));
    QCOMPARE(row.sent, std::optional<qint64>(10000));

    // Between checkpoints, without a data limit, the counters are not read.
    const int reads = m_rig->counters.reads;
    m_rig->counters.bytes[QStringLiteral("ppp0")] = {91000, 20500};
    tick(5);
    QCOMPARE(m_rig->counters.reads, reads);

    m_rig->probe.onLine = false;
    tick();
    row = historyIn(dir()).value(0);
    QCOMPARE(row.received, std::optional<qint64>(90000));
    QCOMPARE(row.sent, std::optional<qint64>(20000));
    QCOMPARE(m_meter->periodData(), 110000);
}

// The warning at the period's data comes once a period, and a restart of the
// meter does not bring it back; the balance counter shows it red meanwhile.
void TestMeterSession::dataWarningOncePerPeriodAcrossRestarts()
{
    start(fileWithTariff("00:00 - 24:00   000,00") + "[limits]\r\nDataWarn=1\r\n");
    m_rig->probe.onLine = true;
    m_rig->probe.routes = {QStringLiteral("wwan0")};
    m_rig->counters.bytes[QStringLiteral("wwan0")] = {0, 0};
    tick();
    m_rig->counters.bytes[QStringLiteral("wwan0")] = {900'000, 50'000};
    QVERIFY(!tick().lowBalance);
    QVERIFY(m_rig->notifier.shown.isEmpty());
    m_rig->counters.bytes[QStringLiteral("wwan0")] = {1'100'000, 50'000};
    QVERIFY(tick().lowBalance);
    QCOMPARE(m_rig->notifier.shown.size(), 1);
    QCOMPARE(m_rig->notifier.shown.at(0).body,
             QStringLiteral("За расчетный период передано 1,15 МБ: не меньше порога 1,00 МБ."));
    tick();
    m_rig->probe.onLine = false;
    QVERIFY(tick().lowBalance);
    m_meter->unload(true);
    QVERIFY(readBytes(Settings::settingsPath(dir())).contains("\r\nDataWarned=2024-03-01\r\n"));

    // The next run, the same period: no second warning.
    m_rig.reset();
    m_rig = std::make_unique<MeterRig>(dir());
    m_meter = &m_rig->meter;
    m_rig->clock.advance(3600);
    m_meter->load();
    QVERIFY(m_meter->reading().lowBalance);
    m_rig->probe.onLine = true;
    m_rig->probe.routes = {QStringLiteral("wwan0")};
    m_rig->counters.bytes[QStringLiteral("wwan0")] = {0, 0};
    tick();
    m_rig->counters.bytes[QStringLiteral("wwan0")] = {10'000, 0};
    tick();
    QVERIFY(m_rig->notifier.shown.isEmpty());
}

// An exit books a connection's bytes as a disconnection does, not those of
// its last checkpoint.
void TestMeterSession::exitCountsTheBytesToTheLastMoment()
{
    start();
    m_rig->probe.onLine = true;
    m_rig->probe.routes = {QStringLiteral("ppp0")};
    m_rig->counters.bytes[QStringLiteral("ppp0")] = {1000, 500};
    tick();
    m_rig->counters.bytes[QStringLiteral("ppp0")] = {1'701'000, 40'500};
    tick(5);
    m_meter->unload(true);

    const ConnectionRecord row = historyIn(dir()).value(0);
    QCOMPARE(row.endedBy, QStringLiteral("exit"));
    QCOMPARE(row.received, std::optional<qint64>(1'700'000));
    QCOMPARE(row.sent, std::optional<qint64>(40'000));
}

// A connection is priced by the tariff and the correction in force at its
// first tick: money once counted never changes, and the row names the line
// it was priced by.
void TestMeterSession::okDuringAConnectionPricesTheNextOne()
{
    start(fileWithTariff("00:00 - 24:00   036,00"));
    m_rig->probe.onLine = true;
    tick();
    QCOMPARE(tick(10).money, 10);

    StoredSettings edited = m_meter->settings();
    edited.tariffs = {{QStringLiteral("00:00 - 24:00   360,00"), true}};
    edited.correction = 50;
    QCOMPARE(m_meter->commitEdited(edited, false), Settings::SaveOutcome::Saved);
    QCOMPARE(m_meter->tariff().price, 36000);
    const Reading &later = tick(10);
    QCOMPARE(later.elapsed, 20);
    QCOMPARE(later.money, 20);
    QCOMPARE(later.balance, 9980);

    m_rig->probe.onLine = false;
    tick();
    const ConnectionRecord row = historyIn(dir()).value(0);
    QCOMPARE(row.tariff, QStringLiteral("00:00 - 24:00   036,00"));
    QCOMPARE(row.money, 20);

    // The next connection: the new correction at the new price.
    m_rig->probe.onLine = true;
    const Reading &next = tick();
    QCOMPARE(next.elapsed, 50);
    QCOMPARE(next.money, 500);
}

// A balance counter turned red by the period's data turns back when the
// next period begins, though no connection starts.
void TestMeterSession::theBillingPeriodFollowsTheClockOffLine()
{
    m_rig->clock.setLocalTime(QDateTime(QDate(2024, 3, 14), QTime(23, 59, 0)));
    start(fileWithTariff("00:00 - 24:00   000,00") + "[limits]\r\nPeriodDay=15\r\nDataWarn=1\r\n");
    m_rig->probe.onLine = true;
    m_rig->probe.routes = {QStringLiteral("wwan0")};
    m_rig->counters.bytes[QStringLiteral("wwan0")] = {0, 0};
    tick();
    m_rig->counters.bytes[QStringLiteral("wwan0")] = {1'100'000, 0};
    QVERIFY(tick(10).lowBalance);
    m_rig->probe.onLine = false;
    QVERIFY(tick(10).lowBalance);
    QCOMPARE(m_meter->periodData(), 1'100'000);

    QVERIFY(!tick(60).lowBalance);
    QCOMPARE(m_meter->periodData(), 0);
}

// The limit holds on the period's data: what earlier connections of the
// period moved and what this one moves, read every tick.
void TestMeterSession::dataLimitHangsUpOnTheWholePeriodsData()
{
    m_rig->clock.setLocalTime(QDateTime(QDate(2024, 3, 20), QTime(12, 0)));
    addEarlierConnection(-5);
    // Last month's connection is another period's.
    addEarlierConnection(-30);
    m_rig->dialUp.active = {{7, QStringLiteral("ppp0")}};
    start(fileWithTariff("00:00 - 24:00   000,00") + "[limits]\r\nDataLimit=2\r\n");
    m_rig->probe.onLine = true;
    m_rig->probe.routes = {QStringLiteral("ppp0")};
    m_rig->counters.bytes[QStringLiteral("ppp0")] = {0, 0};
    tick();
    m_rig->counters.bytes[QStringLiteral("ppp0")] = {400'000, 50'000};
    tick();
    QVERIFY(m_rig->dialUp.hungUp.isEmpty());
    m_rig->counters.bytes[QStringLiteral("ppp0")] = {450'000, 60'000};
    tick();
    QCOMPARE(m_rig->dialUp.hungUp.size(), 1);
    tick();
    QCOMPARE(m_rig->dialUp.hungUp.size(), 1);
}

namespace {

Modems::Modem modem(const QString &path, Modems::Registration registration,
                    const QString &operatorName = QStringLiteral("MTS"))
{
    Modems::Modem m;
    m.path = path;
    m.deviceIdentifier = QStringLiteral("a1b2c3");
    m.operatorName = operatorName;
    m.operatorCode = QStringLiteral("25001");
    m.registration = registration;
    m.accessTechnologies = Modems::Lte;
    m.signalQuality = 60;
    return m;
}

const QString kModem0 = QStringLiteral("/org/freedesktop/ModemManager1/Modem/0");
const QString kModem1 = QStringLiteral("/org/freedesktop/ModemManager1/Modem/1");

} // namespace

// Roaming costs its own prices from the tick the modem is seen roaming to the
// tick it is seen home again; the user is told once a change, not at every
// signal of the modem, and the history says the connection roamed and where.
void TestMeterSession::roamingPricesFromTheSecondItBegins()
{
    // 36,00 an hour at home (a kopeck a second), 360,00 roaming (ten).
    start(fileWithTariff("00:00 - 24:00   036,00") + "[mobile]\r\nRoamHour=360,00\r\n");
    m_rig->modems.set({modem(kModem0, Modems::Registration::Home)});
    m_rig->probe.onLine = true;
    tick();
    QCOMPARE(tick(10).money, 10);
    QVERIFY(m_rig->notifier.shown.isEmpty());

    m_rig->modems.set({modem(kModem0, Modems::Registration::Roaming, QStringLiteral("Vodafone"))});
    QCOMPARE(tick().money, 11);
    QCOMPARE(tick(10).money, 111);
    Modems::Modem weaker = modem(kModem0, Modems::Registration::Roaming, QStringLiteral("Vodafone"));
    weaker.signalQuality = 20;
    m_rig->modems.set({weaker});
    // A search for a network keeps the roaming prices.
    Modems::Modem searching = weaker;
    searching.registration = Modems::Registration::Searching;
    m_rig->modems.set({searching});
    QCOMPARE(tick(5).money, 161);
    QCOMPARE(m_rig->notifier.shown.size(), 1);
    QCOMPARE(m_rig->notifier.shown.at(0).body,
             QStringLiteral("Роуминг: Vodafone. Действуют цены роуминга: 360,00 за час, "
                            "0,00 за мегабайт."));

    m_rig->modems.set({modem(kModem0, Modems::Registration::Home)});
    // The tick that sees the modem home again closes the roaming part.
    QCOMPARE(tick().money, 171);
    const Reading &home = tick(10);
    QCOMPARE(home.money, 181);
    QCOMPARE(home.balance, 10000 - 181);
    QCOMPARE(m_rig->notifier.shown.size(), 2);
    QCOMPARE(m_rig->notifier.shown.at(1).body,
             QStringLiteral("Домашняя сеть: MTS. Роуминг закончился."));

    m_rig->probe.onLine = false;
    tick();
    const ConnectionRecord row = historyIn(dir()).value(0);
    QVERIFY(row.roamed);
    QCOMPARE(row.operatorName, QStringLiteral("MTS"));
    QCOMPARE(row.money, 181);
    QCOMPARE(storedBalance(dir()), 10000 - 181);
}

// The period's free megabytes cover the home data of earlier connections
// first; this connection pays for what it moves beyond them, read every tick.
void TestMeterSession::allowanceRunsOutMidConnection()
{
    m_rig->clock.setLocalTime(QDateTime(QDate(2024, 3, 20), QTime(12, 0)));
    addEarlierConnection(-5);
    // 1,00 a megabyte beyond 2 free megabytes; time costs nothing.
    start(fileWithTariff("00:00 - 24:00   000,00")
          + "[mobile]\r\nPerMB=1,00\r\nAllowanceMB=2\r\n");
    m_rig->probe.onLine = true;
    m_rig->probe.routes = {QStringLiteral("wwan0")};
    m_rig->counters.bytes[QStringLiteral("wwan0")] = {0, 0};
    tick();
    m_rig->counters.bytes[QStringLiteral("wwan0")] = {400'000, 50'000};
    QCOMPARE(tick().money, 0);
    m_rig->counters.bytes[QStringLiteral("wwan0")] = {500'000, 100'000};
    QCOMPARE(tick().money, 10);
    m_rig->counters.bytes[QStringLiteral("wwan0")] = {1'300'000, 200'004};
    const Reading &later = tick();
    QCOMPARE(later.money, 100);
    QCOMPARE(later.balance, 9900);

    m_rig->probe.onLine = false;
    tick();
    QCOMPARE(historyIn(dir()).value(0).money, 100);
    QCOMPARE(storedBalance(dir()), 9900);
}

// A modem that goes and comes back (or whose service restarts) returns under a
// new path with the same identifier: it is the counted modem still, and
// while it is gone the prices stay as they were.
void TestMeterSession::modemComingBackUnderANewPathIsTheSameModem()
{
    start(fileWithTariff("00:00 - 24:00   036,00") + "[mobile]\r\nRoamHour=360,00\r\n");
    NetworkLinks::Active mobile;
    mobile.path = QStringLiteral("/org/freedesktop/NetworkManager/ActiveConnection/3");
    mobile.id = QStringLiteral("MTS Internet");
    mobile.interface = QStringLiteral("wwan0");
    mobile.modemPath = kModem0;
    mobile.modemId = QStringLiteral("a1b2c3");
    m_rig->links.set({mobile});
    m_rig->modems.set({modem(kModem0, Modems::Registration::Roaming)});
    m_rig->probe.onLine = true;
    m_rig->probe.routes = {QStringLiteral("wwan0")};
    tick();
    QCOMPARE(tick(10).money, 100);
    QCOMPARE(m_meter->countedModem().value_or(Modems::Modem()).path, kModem0);

    m_rig->modems.setPresent(false);
    QVERIFY(!m_meter->countedModem());
    QCOMPARE(tick(10).money, 200);

    Modems::Modem other = modem(QStringLiteral("/org/freedesktop/ModemManager1/Modem/9"),
                                Modems::Registration::Home, QStringLiteral("Other"));
    other.deviceIdentifier = QStringLiteral("ffff");
    m_rig->modems.all = {other, modem(kModem1, Modems::Registration::Roaming)};
    m_rig->modems.setPresent(true);
    QCOMPARE(m_meter->countedModem().value_or(Modems::Modem()).path, kModem1);
    QCOMPARE(tick(10).money, 300);
    // Roaming was told once, at the first tick; its return is no change.
    QCOMPARE(m_rig->notifier.shown.size(), 1);
}

void TestMeterSession::withoutAModemThePlanPricesHomeOnly_data()
{
    QTest::addColumn<bool>("service");
    QTest::newRow("no ModemManager") << false;
    QTest::newRow("no modem") << true;
}

// Without a modem nothing roams: the hourly tariff and the home price by the
// megabyte apply, and nothing is told.
void TestMeterSession::withoutAModemThePlanPricesHomeOnly()
{
    QFETCH(bool, service);
    m_rig->modems.setPresent(service);
    start(fileWithTariff("00:00 - 24:00   036,00")
          + "[mobile]\r\nPerMB=0,50\r\nRoamHour=360,00\r\nRoamMB=9,00\r\n");
    m_rig->probe.onLine = true;
    m_rig->probe.routes = {QStringLiteral("ppp0")};
    m_rig->counters.bytes[QStringLiteral("ppp0")] = {0, 0};
    tick();
    m_rig->counters.bytes[QStringLiteral("ppp0")] = {2'000'000, 1'000'000};
    // 10 seconds at a kopeck and 3 MB at 50 kopecks.
    QCOMPARE(tick(10).money, 160);
    QVERIFY(!m_meter->countedModem());
    m_rig->probe.onLine = false;
    tick();
    const ConnectionRecord row = historyIn(dir()).value(0);
    QVERIFY(!row.roamed);
    QVERIFY(row.operatorName.isEmpty());
    QCOMPARE(row.money, 160);
    QVERIFY(m_rig->notifier.shown.isEmpty());
}

// A burst just before the link goes down is read at the disconnection: its
// money is in the log, the balance and the history, though no tick on line
// saw it.
void TestMeterSession::bytesOfTheLastSecondArePaidAtTheEnd()
{
    start(fileWithTariff("00:00 - 24:00   000,00") + "[mobile]\r\nPerMB=2,00\r\n");
    m_rig->probe.onLine = true;
    m_rig->probe.routes = {QStringLiteral("ppp0")};
    m_rig->counters.bytes[QStringLiteral("ppp0")] = {0, 0};
    tick();
    m_rig->counters.bytes[QStringLiteral("ppp0")] = {1'000'000, 0};
    QCOMPARE(tick().money, 200);
    m_rig->counters.bytes[QStringLiteral("ppp0")] = {3'000'000, 500'000};
    m_rig->probe.onLine = false;
    const Reading &ended = tick();
    QCOMPARE(ended.money, 700);
    QCOMPARE(ended.balance, 9300);
    QCOMPARE(historyIn(dir()).value(0).money, 700);
    QCOMPARE(storedBalance(dir()), 9300);
    QVERIFY(logLines(dir()).contains(QStringLiteral(" Money = 7,00")));
}

// A plan without a roaming tariff charges the home prices abroad, and says
// so; a connection without a modem after a roaming one is at home.
void TestMeterSession::roamingWithoutRoamingPricesSaysTheHomePricesApply()
{
    start(fileWithTariff("00:00 - 24:00   036,00") + "[mobile]\r\nPerMB=1,00\r\n");
    m_rig->modems.set({modem(kModem0, Modems::Registration::Roaming)});
    m_rig->probe.onLine = true;
    m_rig->probe.routes = {QStringLiteral("ppp0")};
    m_rig->counters.bytes[QStringLiteral("ppp0")] = {0, 0};
    tick();
    QCOMPARE(tick(10).money, 10);
    QCOMPARE(m_rig->notifier.shown.size(), 1);
    QCOMPARE(m_rig->notifier.shown.at(0).body,
             QStringLiteral("Роуминг: MTS. Цены роуминга не заданы: действуют домашние цены."));
    m_rig->probe.onLine = false;
    tick();

    // The modem goes; a cable link is counted next, at home.
    m_rig->modems.set({});
    m_rig->probe.onLine = true;
    tick();
    m_rig->counters.bytes[QStringLiteral("ppp0")] = {2'000'000, 0};
    tick();
    m_rig->probe.onLine = false;
    tick();
    const ConnectionRecord row = historyIn(dir()).value(0);
    QVERIFY(!row.roamed);
    QCOMPARE(row.roamingBytes, 0);
    QCOMPARE(row.money, 1 + 200);
}

QTEST_GUILESS_MAIN(TestMeterSession)
#include "TestMeterSession.moc"
