// The edges of a run: what an exit could not write reaches its place at the
// next start, which takes the balance written last and counts nothing twice;
// kalvine.ini taken away while running comes back whole; the log's entries
// wait for a log that cannot be written; the period's data holds rows the
// history has not got yet.
#include "../support/FileAccessGuard.h"
#include "../support/HistoryLock.h"
#include "../support/MeterRig.h"
#include "../support/StoredFiles.h"
#include "../support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString kLink = QStringLiteral("ppp0");

// A balance of 100,00, no correction, 36,00 an hour (a kopeck a second) and
// 2,00 a megabyte.
const QByteArray kPricedFile = "[ostatok]\r\nOstR=100\r\nOstK=00\r\n[other]\r\nKor=0\r\n"
                               "[tarif]\r\n00:00 - 24:00   036,00=1\r\n"
                               "[mobile]\r\nPerMB=2,00\r\n";

constexpr QFileDevice::Permissions kOwnerAll =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

} // namespace

class TestRunEdges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void exitUnderAFaultLosesNothing_data();
    void exitUnderAFaultLosesNothing();
    void laterWrittenSettingsWinOverAnExitsRecord();
    void historyNewerThanTheSettingsGivesTheBalance();
    void removedSettingsComeBackWhole();
    void logEntriesWaitForTheLog();
    void freeMegabytesAreNotGivenTwice();
    void largeBalancesReadBack_data();
    void largeBalancesReadBack();
    void balanceBeyondTheRangeIsKeptAndIgnored();

private:
    void newRig()
    {
        m_rig = std::make_unique<MeterRig>(dir());
        connect(&m_rig->meter, &MeterSession::warning, this,
                [this](const QString &, const QString &text) { m_warnings << text; });
    }
    void start(const QByteArray &file)
    {
        if (!file.isEmpty())
            QVERIFY(writeBytes(Settings::settingsPath(dir()), file));
        m_rig->load(kLink);
    }
    const Reading &tick(int seconds = 1) { return m_rig->tick(seconds); }
    void connectFor(int seconds, qint64 bytes = 0) { m_rig->connectFor(kLink, seconds, bytes); }
    QString dir() const { return m_dir->path(); }
    QString settingsPath() const { return Settings::settingsPath(dir()); }
    QString pendingPath() const
    {
        return Settings::pendingPath(dir(), QProcessEnvironment::systemEnvironment());
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MeterRig> m_rig;
    QStringList m_warnings;
};

void TestRunEdges::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QVERIFY2(qEnvironmentVariableIsSet("XDG_STATE_HOME"),
             "the tests keep what an exit could not write in their own state folder");
}

void TestRunEdges::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_warnings.clear();
    newRig();
}

void TestRunEdges::cleanup()
{
    m_rig.reset();
    QFile::setPermissions(dir(), kOwnerAll);
    QFile::setPermissions(Settings::logPath(dir()), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::remove(pendingPath());
    m_dir.reset();
}

// A fault still there at exit (the folder read-only: kalvine.ini, the
// history and the log all refuse; or only the history locked), then a start
// once it is gone: the balance is the exit's, the row is the exit's whole
// and not a crash, the log gets its entries, and nothing is counted twice.
void TestRunEdges::exitUnderAFaultLosesNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("the folder read-only") << QStringLiteral("folder");
    QTest::newRow("the history locked") << QStringLiteral("history");
}

void TestRunEdges::exitUnderAFaultLosesNothing()
{
    QFETCH(QString, fault);
    start(kPricedFile);
    connectFor(25, 2'000'000);
    const qint64 charged = 25 + 400;
    {
        FileAccessGuard guard;
        QVERIFY(guard.active());
        std::unique_ptr<HistoryLock> lock;
        if (fault == QLatin1String("folder")) {
            QVERIFY(QFile::setPermissions(dir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            QVERIFY(QFile::setPermissions(Settings::logPath(dir()), QFileDevice::ReadOwner));
        } else {
            lock = std::make_unique<HistoryLock>(Settings::historyPath(dir()));
            QVERIFY(lock->locked());
        }
        m_rig->meter.unload(false);
        QVERIFY(QFile::exists(pendingPath()));
        m_rig.reset();
        if (fault == QLatin1String("folder"))
            QCOMPARE(storedBalance(dir()), 10000);
    }
    QFile::setPermissions(dir(), kOwnerAll);
    QFile::setPermissions(Settings::logPath(dir()), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    m_warnings.clear();
    newRig();
    start({});
    QCOMPARE(m_rig->meter.reading().balance, 10000 - charged);
    QCOMPARE(storedBalance(dir()), 10000 - charged);
    const QList<ConnectionRecord> rows = historyIn(dir());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).endedBy, QStringLiteral("exit"));
    QCOMPARE(rows.at(0).seconds, 25);
    QCOMPARE(rows.at(0).money, charged);
    QCOMPARE(rows.at(0).balance, 10000 - charged);
    QVERIFY(!QFile::exists(pendingPath()));
    // The first run's Unload goes before the second run's Load.
    const QString log = QString::fromUtf8(readBytes(Settings::logPath(dir())));
    QCOMPARE(log.count(QStringLiteral(" - Unload")), 1);
    QVERIFY(log.indexOf(QStringLiteral(" - Unload")) < log.lastIndexOf(QStringLiteral(" - Load")));
    // Only when the balance itself came from the exit's record is it told.
    QCOMPARE(m_warnings.size(), fault == QLatin1String("folder") ? 1 : 0);

    // The next connection starts from that balance, once.
    connectFor(10);
    QCOMPARE(m_rig->meter.reading().balance, 10000 - charged - 10);
}

// kalvine.ini written after the exit that could not write it (by hand, or
// restored from a copy): its balance stands, and the user is told which.
void TestRunEdges::laterWrittenSettingsWinOverAnExitsRecord()
{
    start(kPricedFile);
    connectFor(30);
    {
        FileAccessGuard guard;
        QVERIFY(guard.active());
        QVERIFY(QFile::setPermissions(dir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        m_rig->meter.unload(false);
        m_rig.reset();
    }
    QFile::setPermissions(dir(), kOwnerAll);
    QByteArray edited = kPricedFile;
    edited.replace("OstR=100", "OstR=250");
    QVERIFY(writeBytes(settingsPath(), edited));
    QFile file(settingsPath());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(3600),
                             QFileDevice::FileModificationTime));
    file.close();

    m_warnings.clear();
    newRig();
    start({});
    QCOMPARE(m_rig->meter.reading().balance, 25000);
    QCOMPARE(m_warnings.size(), 1);
    QVERIFY2(m_warnings.at(0).contains(QStringLiteral("250,00"))
                 && m_warnings.at(0).contains(QStringLiteral("99,70")),
             qPrintable(m_warnings.at(0)));
}

// A meter that died after its checkpoint reached the history but not
// kalvine.ini: the history's newest row is the later word.
void TestRunEdges::historyNewerThanTheSettingsGivesTheBalance()
{
    start(kPricedFile);
    connectFor(90);
    // The checkpoint's row says 99,10; kalvine.ini is put back to an
    // earlier balance and an earlier time, as a failed write leaves it.
    const qint64 atCheckpoint = historyIn(dir()).value(0).balance;
    QVERIFY(atCheckpoint < 10000);
    m_rig.reset();
    QVERIFY(writeBytes(settingsPath(), kPricedFile));
    QFile file(settingsPath());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime(QDate(2024, 3, 1), QTime(11, 0)),
                             QFileDevice::FileModificationTime));
    file.close();

    m_warnings.clear();
    newRig();
    start({});
    QCOMPARE(m_rig->meter.reading().balance, atCheckpoint);
    QCOMPARE(storedBalance(dir()), atCheckpoint);
    QCOMPARE(m_warnings.size(), 1);
}

// kalvine.ini removed by another program while the meter runs: the next
// write puts every setting in force back, not the balance and the place
// alone, and the user is told.
void TestRunEdges::removedSettingsComeBackWhole()
{
    start("[ostatok]\r\nOstR=100\r\nOstK=00\r\n[other]\r\nKor=0\r\nLink=ppp0\r\n"
          "[tarif]\r\n00:00 - 24:00   002,00=1\r\n"
          "[limits]\r\nDataLimit=500\r\n[mobile]\r\nPerMB=1,50\r\n");
    connectFor(10);
    QVERIFY(QFile::remove(settingsPath()));
    tick(MeterSession::kCheckpointSeconds);
    const QByteArray written = readBytes(settingsPath());
    for (const QByteArray &key : {QByteArrayLiteral("Link=ppp0\r\n"),
                                  QByteArrayLiteral("DataLimit=500\r\n"),
                                  QByteArrayLiteral("PerMB=1,50\r\n"),
                                  QByteArrayLiteral("00:00 - 24:00   002,00=1\r\n")})
        QVERIFY2(written.contains(key), written.constData());
    QCOMPARE(storedBalance(dir()), m_rig->meter.reading().balance);
    QCOMPARE(m_warnings.size(), 1);

    // Removed again off line: the exit writes it whole as well.
    m_rig->probe.onLine = false;
    tick();
    QVERIFY(QFile::remove(settingsPath()));
    m_rig->meter.unload(false);
    QVERIFY(readBytes(settingsPath()).contains("PerMB=1,50\r\n"));
}

// kalvine.log that cannot be written across a disconnection: its entries
// wait in order, reach the file at the first checkpoint after it can be
// written again, and the failure is told once.
void TestRunEdges::logEntriesWaitForTheLog()
{
    start(kPricedFile);
    {
        FileAccessGuard guard;
        QVERIFY(guard.active());
        QVERIFY(QFile::setPermissions(Settings::logPath(dir()), QFileDevice::ReadOwner));
        connectFor(20);
        m_rig->probe.onLine = false;
        tick();
        tick(MeterSession::kCheckpointSeconds);
        QVERIFY(m_rig->meter.writesBehind());
    }
    QCOMPARE(m_warnings.size(), 1);
    QVERIFY(QFile::setPermissions(Settings::logPath(dir()),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    tick(MeterSession::kCheckpointSeconds);
    QVERIFY(!m_rig->meter.writesBehind());
    const QString log = QString::fromUtf8(readBytes(Settings::logPath(dir())));
    const qsizetype connection = log.indexOf(QStringLiteral(" - Connection"));
    const qsizetype disconnection = log.indexOf(QStringLiteral(" - Disconnection"));
    QVERIFY2(connection > 0 && disconnection > connection, qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral(" Account = 99,80\r\n")), qPrintable(log));
    QCOMPARE(log.count(QStringLiteral(" - Disconnection")), 1);
    QCOMPARE(m_warnings.size(), 1);
}

// A connection that ends while the history is locked keeps its bytes in the
// period's data: the next connection gets only the free megabytes left.
void TestRunEdges::freeMegabytesAreNotGivenTwice()
{
    QByteArray file = kPricedFile;
    file.replace("[mobile]\r\n", "[mobile]\r\nAllowanceMB=1\r\n");
    start(file);
    {
        HistoryLock lock(Settings::historyPath(dir()));
        QVERIFY(lock.locked());
        connectFor(2, 600'000);
        m_rig->probe.onLine = false;
        tick();
        QVERIFY(m_rig->meter.writesBehind());
        connectFor(2, 600'000);
        QCOMPARE(m_rig->meter.periodData(), 1'200'000);
        m_rig->probe.onLine = false;
        tick();
    }
    // 0,2 MB of the second beyond the free megabyte at 2,00: 0,40, and a
    // kopeck a second for each connection's two seconds.
    tick(MeterSession::kCheckpointSeconds);
    const QList<ConnectionRecord> written = historyIn(dir());
    QCOMPARE(written.size(), 2);
    QCOMPARE(written.at(1).money, 2);
    QCOMPARE(written.at(0).money, 2 + 40);
}

// Balances beyond nine digits of roubles, either way, go through a
// connection, the file and the next start to the kopeck.
void TestRunEdges::largeBalancesReadBack_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<qint64>("balance");
    QTest::newRow("below minus nine digits") << QByteArray("OstR=-999999999\r\nOstK=95")
                                             << qint64(-999'999'999'95);
    QTest::newRow("eleven digits") << QByteArray("OstR=12345678901\r\nOstK=00")
                                   << qint64(12'345'678'901'00);
    QTest::newRow("near the range's low end")
        << QByteArray("OstR=-999999999998\r\nOstK=00") << qint64(-999'999'999'998'00);
}

void TestRunEdges::largeBalancesReadBack()
{
    QFETCH(QByteArray, keys);
    QFETCH(qint64, balance);
    QByteArray file = kPricedFile;
    file.replace("OstR=100\r\nOstK=00", keys);
    start(file);
    QCOMPARE(m_rig->meter.reading().balance, balance);
    connectFor(15);
    m_rig->probe.onLine = false;
    tick();
    m_rig->meter.unload(false);
    QCOMPARE(storedBalance(dir()), balance - 15);
    newRig();
    start({});
    QCOMPARE(m_rig->meter.reading().balance, balance - 15);
    QVERIFY(m_warnings.isEmpty());
}

// A balance beyond the range is not used, is told, and stays in the file as
// written through connections and exits, until the user sets one.
void TestRunEdges::balanceBeyondTheRangeIsKeptAndIgnored()
{
    QByteArray file = kPricedFile;
    file.replace("OstR=100", "OstR=123456789012345678");
    start(file);
    QCOMPARE(m_warnings.size(), 1);
    QVERIFY2(m_warnings.at(0).contains(QStringLiteral("123456789012345678")), qPrintable(m_warnings.at(0)));
    connectFor(70);
    m_rig->probe.onLine = false;
    tick();
    m_rig->meter.unload(false);
    QVERIFY(readBytes(settingsPath()).contains("OstR=123456789012345678\r\n"));

    m_warnings.clear();
    newRig();
    start({});
    QCOMPARE(m_warnings.size(), 1);
    QVERIFY(readBytes(settingsPath()).contains("OstR=123456789012345678\r\n"));

    // The user's own balance replaces it.
    QCOMPARE(m_rig->meter.setBalance(5000), Settings::SaveOutcome::Saved);
    QCOMPARE(storedBalance(dir()), 5000);
}

QTEST_GUILESS_MAIN(TestRunEdges)
#include "TestRunEdges.moc"
