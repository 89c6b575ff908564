// The meter where things go wrong: every way a connection ends pays the
// same, a history or settings file that cannot be written loses nothing and
// catches up, a history replaced while the meter runs keeps the run's rows,
// and a Disconnect that cannot end the paid link says so.
#include "../support/FileAccessGuard.h"
#include "../support/HistoryLock.h"
#include "../support/MeterRig.h"
#include "../support/StoredFiles.h"
#include "../support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString kLink = QStringLiteral("ppp0");

// A balance of 100,00, no correction, 36,00 an hour (a kopeck a second)
// and 2,00 a megabyte.
const QByteArray kPricedFile = "[ostatok]\r\nOstR=100\r\nOstK=00\r\n[other]\r\nKor=0\r\n"
                               "[tarif]\r\n00:00 - 24:00   036,00=1\r\n"
                               "[mobile]\r\nPerMB=2,00\r\n";

} // namespace

class TestMeterFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyEndPaysTheLastData_data();
    void everyEndPaysTheLastData();
    void rowOfALockedHistoryIsFinishedLater_data();
    void rowOfALockedHistoryIsFinishedLater();
    void historyReplacedWhileRunningKeepsTheRunsRows_data();
    void historyReplacedWhileRunningKeepsTheRunsRows();
    void failedSettingsWritesAreMadeAgain();
    void disconnectTellsOfALinkNobodyHolds();

private:
    void start(const QByteArray &file)
    {
        QVERIFY(writeBytes(Settings::settingsPath(dir()), file));
        m_rig->load(kLink);
    }
    const Reading &tick(int seconds = 1) { return m_rig->tick(seconds); }
    // On line for `seconds`, then `bytes` received in the last of them.
    void connectFor(int seconds, qint64 bytes) { m_rig->connectFor(kLink, seconds, bytes); }
    QString dir() const { return m_dir->path(); }
    QString historyPath() const { return Settings::historyPath(dir()); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MeterRig> m_rig;
    QStringList m_warnings;
};

void TestMeterFaults::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestMeterFaults::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_rig = std::make_unique<MeterRig>(dir());
    m_warnings.clear();
    connect(&m_rig->meter, &MeterSession::warning, this,
            [this](const QString &, const QString &text) { m_warnings << text; });
}

void TestMeterFaults::cleanup()
{
    m_rig.reset();
    QFile::setPermissions(dir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                     | QFileDevice::ExeOwner);
    m_dir.reset();
}

// Whatever ends a connection, the data moved since the last tick costs its
// money in the row, the balance and the file: 10 s at a kopeck a second and
// 3 MB at 2,00, of which the last 2 MB arrive after the last tick.
void TestMeterFaults::everyEndPaysTheLastData_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("disconnect") << QStringLiteral("disconnect");
    QTest::newRow("exit") << QStringLiteral("exit");
    QTest::newRow("suspend") << QStringLiteral("suspend");
}

void TestMeterFaults::everyEndPaysTheLastData()
{
    QFETCH(QString, end);
    start(kPricedFile);
    connectFor(10, 1'000'000);
    QCOMPARE(m_rig->meter.reading().money, 10 + 200);
    m_rig->counters.bytes[kLink].received += 2'000'000;
    if (end == QLatin1String("disconnect")) {
        m_rig->probe.onLine = false;
        tick();
    } else if (end == QLatin1String("exit")) {
        m_rig->meter.unload(true);
    } else {
        m_rig->clock.sleep(3600);
        m_rig->probe.onLine = false;
        tick();
    }
    const qint64 money = 10 + 600;
    const ConnectionRecord row = historyIn(dir()).value(0);
    QCOMPARE(row.endedBy, end);
    QCOMPARE(row.money, money);
    QCOMPARE(row.received, std::optional<qint64>(3'000'000));
    QCOMPARE(row.balance, 10000 - money);
    QCOMPARE(storedBalance(dir()), 10000 - money);
}

// The history locked by another program when the link goes down: the log and
// the file charge the connection at once, and its row is finished at the
// first checkpoint after the lock goes, off line or at exit.
void TestMeterFaults::rowOfALockedHistoryIsFinishedLater_data()
{
    QTest::addColumn<bool>("atExit");
    QTest::newRow("off line") << false;
    QTest::newRow("at exit") << true;
}

void TestMeterFaults::rowOfALockedHistoryIsFinishedLater()
{
    QFETCH(bool, atExit);
    start(kPricedFile);
    connectFor(30, 0);
    {
        HistoryLock lock(historyPath());
        QVERIFY(lock.locked());
        m_rig->probe.onLine = false;
        tick();
        QCOMPARE(storedBalance(dir()), 10000 - 30);
        QVERIFY(m_rig->meter.writesBehind());
        QCOMPARE(m_warnings.size(), 1);
        tick(MeterSession::kCheckpointSeconds);
        QVERIFY(m_rig->meter.writesBehind());
    }
    if (atExit)
        m_rig->meter.unload(true);
    else
        tick(MeterSession::kCheckpointSeconds);
    QVERIFY(!m_rig->meter.writesBehind());
    const ConnectionRecord row = historyIn(dir()).value(0);
    QCOMPARE(row.endedBy, QStringLiteral("disconnect"));
    QCOMPARE(row.money, 30);
    QCOMPARE(row.seconds, 30);
    QCOMPARE(row.balance, 10000 - 30);
    // Told once for the run of failures.
    QCOMPARE(m_warnings.size(), 1);
}

// The history file damaged or taken away while the meter runs: the next
// write sets what stands there aside (a file taken away leaves nothing to
// set aside), tells the user once, and starts a new history holding every
// row of this run, the ended one and the counted one.
void TestMeterFaults::historyReplacedWhileRunningKeepsTheRunsRows_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("overwritten") << QStringLiteral("overwritten");
    QTest::newRow("truncated") << QStringLiteral("truncated");
    QTest::newRow("a folder") << QStringLiteral("folder");
    QTest::newRow("removed") << QStringLiteral("removed");
}

void TestMeterFaults::historyReplacedWhileRunningKeepsTheRunsRows()
{
    QFETCH(QString, damage);
    start(kPricedFile);
    connectFor(20, 0);
    m_rig->probe.onLine = false;
    tick();
    connectFor(5, 0);

    const QString path = historyPath();
    if (damage == QLatin1String("overwritten")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.write(QByteArray(4096, 'x')) == 4096);
    } else if (damage == QLatin1String("truncated")) {
        QVERIFY(QFile::resize(path, 0));
    } else {
        QVERIFY(QFile::remove(path));
        if (damage == QLatin1String("folder"))
            QVERIFY(QDir(dir()).mkdir(QStringLiteral("kalvine-history.sqlite")));
    }

    tick(MeterSession::kCheckpointSeconds);
    m_rig->probe.onLine = false;
    tick();

    const QList<ConnectionRecord> rows = historyIn(dir());
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).money, 20);
    QCOMPARE(rows.at(1).endedBy, QStringLiteral("disconnect"));
    QCOMPARE(rows.at(0).money, 5 + MeterSession::kCheckpointSeconds);
    QCOMPARE(rows.at(0).endedBy, QStringLiteral("disconnect"));
    if (damage != QLatin1String("removed")) {
        const QStringList aside = QDir(dir()).entryList({QStringLiteral("*.corrupt-*")},
                                                        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        QVERIFY2(!aside.isEmpty(), qPrintable(QDir(dir()).entryList().join(u' ')));
        QCOMPARE(m_warnings.size(), 1);
        QVERIFY(m_warnings.at(0).contains(aside.first()));
    } else {
        // Nothing to keep aside, but the user learns the history was started anew.
        QCOMPARE(m_warnings.size(), 1);
        QVERIFY2(m_warnings.at(0).contains(QStringLiteral("удалён")), qPrintable(m_warnings.at(0)));
    }
}

// The settings file unwritable for a while (a read-only folder): the balance
// in force and the counting go on, the failure is told once, and the next
// checkpoint after the folder comes back writes the running balance and
// what was set meanwhile, off line too.
void TestMeterFaults::failedSettingsWritesAreMadeAgain()
{
    start(kPricedFile);
    connectFor(10, 0);
    // The first tick's checkpoint: nothing counted yet.
    QCOMPARE(storedBalance(dir()), 10000);
    {
        FileAccessGuard guard;
        QVERIFY(guard.active());
        QVERIFY(QFile::setPermissions(dir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        tick(MeterSession::kCheckpointSeconds);
        QCOMPARE(m_rig->meter.reading().balance, 10000 - 70);
        QCOMPARE(storedBalance(dir()), 10000);
        MobilePlan plan = m_rig->meter.settings().mobile;
        plan.allowanceMB = 5;
        QCOMPARE(m_rig->meter.settingsInForce().setMobile(plan), Settings::SaveOutcome::NotWritten);
        m_rig->probe.onLine = false;
        tick();
        QCOMPARE(m_rig->meter.settings().balance, 10000 - 70);
        QVERIFY(m_rig->meter.writesBehind());
        QCOMPARE(m_warnings.size(), 1);
        QVERIFY(QFile::setPermissions(dir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                 | QFileDevice::ExeOwner));
    }
    tick(MeterSession::kCheckpointSeconds);
    QVERIFY(!m_rig->meter.writesBehind());
    QCOMPARE(storedBalance(dir()), 10000 - 70);
    QVERIFY(readBytes(Settings::settingsPath(dir())).contains("AllowanceMB=5\r\n"));
    QCOMPARE(m_warnings.size(), 1);
}

// A money limit on an interface that neither pppd nor the network manager
// holds: the hang-up can end nothing, and the user is told so once.
void TestMeterFaults::disconnectTellsOfALinkNobodyHolds()
{
    start("[ostatok]\r\nOstR=0\r\nOstK=05\r\n[other]\r\nKor=0\r\nLink=vA\r\n"
          "[tarif]\r\n00:00 - 24:00   036,00=1\r\n[limits]\r\nHangUp=1\r\n");
    m_rig->probe.onLine = true;
    tick();
    tick(10);
    QVERIFY(m_rig->meter.reading().balance <= 0);
    QCOMPARE(m_rig->notifier.shown.size(), 1);
    const QString told = m_rig->notifier.shown.last().body;
    QVERIFY2(told.contains(QStringLiteral("vA")) && told.contains(QStringLiteral("NetworkManager")),
             qPrintable(told));
    tick();
    QCOMPARE(m_rig->notifier.shown.size(), 1);
}

QTEST_GUILESS_MAIN(TestMeterFaults)
#include "TestMeterFaults.moc"
