/*
 * Tests the activity log that ActivityLog writes to a file, reading its time from a FakeClock.
 * Each test makes the log in a temporary directory and calls load, connection, disconnection and
 * unload in that order, or some of them. It then reads the file back with readBytes and compares
 * the bytes, each line ending in CRLF. init sets the default locale to Russian before every test,
 * so dates come out as 01.03.2024 23:58:01, and cleanupTestCase sets it back to C. timeStamp
 * checks the stamp format for each locale, and unwritable checks that every call returns false
 * when the path cannot take a file.
 */
#include "../support/TestFiles.h"
#include "meter/ActivityLog.h"
#include "../support/FakeClock.h"
#include "../support/FileAccessGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestActivityLog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();
    void entries();
    void startAndExitAddThreeLines();
    void extendsAnExistingLog();
    void closedBetweenEntries();
    void timeStamp_data();
    void timeStamp();
    void unwritable_data();
    void unwritable();
};

void TestActivityLog::init()
{
    // Runs before every test function and before every data row, so each one starts with Russian
    // date and time forms. The byte-exact expectations such as 01.03.2024 23:58:01 depend on this,
    // and the locale change in timeStamp lasts only until the next row.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestActivityLog::cleanupTestCase()
{
    // Runs once after the last test, so the process default does not stay Russian.
    QLocale::setDefault(QLocale::c());
}

// A run with one connection that spans midnight, byte for byte.
void TestActivityLog::entries()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The clock starts at 23:58:01. Adding 60 s gives 23:59:01 for Connection. Adding 3723 s (1 h
    // 2 min 3 s) crosses midnight to 02.03.2024 01:01:04, and a further 5 s gives 01:01:09 for
    // Unload.
    FakeClock clock(QDateTime(QDate(2024, 3, 1), QTime(23, 58, 1)));
    ActivityLog log(dir.filePath(QStringLiteral("kalvine.log")), clock);

    QVERIFY(log.load());
    clock.advance(60);
    QVERIFY(log.connection());
    clock.advance(3723);
    // The three strings come out after "Time = ", "Money = " and "Account = " exactly as given,
    // leading spaces included, each on its own CRLF line under the Disconnection entry.
    QVERIFY(log.disconnection(QStringLiteral(" 1 : 2 : 3"), QStringLiteral("17,27"),
                              QStringLiteral("82,73")));
    clock.advance(5);
    QVERIFY(log.unload());

    // In these tests only Load writes the dashed separator line. Connection and Unload each add
    // just their own line.
    QCOMPARE(readBytes(log.path()),
             QByteArray("-------------------------- \r\n"
                        "01.03.2024 23:58:01 - Load\r\n"
                        "01.03.2024 23:59:01 - Connection\r\n"
                        "02.03.2024 01:01:04 - Disconnection\r\n"
                        " Time =  1 : 2 : 3\r\n"
                        " Money = 17,27\r\n"
                        " Account = 82,73\r\n"
                        "02.03.2024 01:01:09 - Unload\r\n"));
}

void TestActivityLog::startAndExitAddThreeLines()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FakeClock clock;
    ActivityLog log(dir.filePath(QStringLiteral("kalvine.log")), clock);
    QVERIFY(log.load());
    QVERIFY(log.unload());
    // Splitting on '\n' alone leaves each '\r' at the end of its piece, which is what the
    // comparisons below expect.
    const QList<QByteArray> lines = readBytes(log.path()).split('\n');
    QCOMPARE(lines.size(), 4); // three lines, then nothing after the last line end
    QCOMPARE(lines.at(0), QByteArray("-------------------------- \r"));
    QVERIFY(lines.at(1).endsWith(" - Load\r"));
    QVERIFY(lines.at(2).endsWith(" - Unload\r"));
    QCOMPARE(lines.at(3), QByteArray());
}

void TestActivityLog::extendsAnExistingLog()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("kalvine.log"));
    // An earlier log in the same format, which the new entry must follow unchanged.
    const QByteArray earlier = "-------------------------- \r\n29.02.2024 10:00:00 - Load\r\n";
    {
        // f is closed when this block ends, so the earlier bytes are in the file before
        // ActivityLog opens the same path.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(earlier);
    }
    FakeClock clock(QDateTime(QDate(2024, 3, 1), QTime(9, 5, 3)));
    ActivityLog log(path, clock);
    // No load() comes first here, so connection() appends only its own line after the earlier
    // bytes, with no separator.
    QVERIFY(log.connection());
    QCOMPARE(readBytes(path), earlier + "01.03.2024 09:05:03 - Connection\r\n");
}

// The file is not held open: an entry after the file was taken away makes a
// new file with just that entry.
void TestActivityLog::closedBetweenEntries()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FakeClock clock(QDateTime(QDate(2024, 3, 1), QTime(9, 5, 3)));
    ActivityLog log(dir.filePath(QStringLiteral("kalvine.log")), clock);
    QVERIFY(log.load());
    // After the rename, log.path() no longer exists, so unload has to create the file again. The
    // separator that load wrote goes away with old.log.
    QVERIFY(QFile::rename(log.path(), dir.filePath(QStringLiteral("old.log"))));
    QVERIFY(log.unload());
    QCOMPARE(readBytes(log.path()), QByteArray("01.03.2024 09:05:03 - Unload\r\n"));
}

void TestActivityLog::timeStamp_data()
{
    QTest::addColumn<QLocale>("locale");
    // stamp is the text expected for 1 March 2024 14:05:07 under each locale.
    QTest::addColumn<QString>("stamp");

    QTest::newRow("ru_RU") << QLocale(QLocale::Russian, QLocale::Russia)
                           << QStringLiteral("01.03.2024 14:05:07");
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany)
                           << QStringLiteral("01.03.24 14:05:07");
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates)
                           << QStringLiteral("3/1/24 2:05:07 PM");
    QTest::newRow("C") << QLocale::c() << QStringLiteral("1 Mar 2024 14:05:07");
}

// Date first, then the time with its seconds, in the locale's forms.
void TestActivityLog::timeStamp()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, stamp);
    // This changes the process-wide default locale, which timeStamp reads. init puts Russian back
    // before the next row runs.
    QLocale::setDefault(locale);
    QCOMPARE(ActivityLog::timeStamp(QDateTime(QDate(2024, 3, 1), QTime(14, 5, 7))), stamp);
}

void TestActivityLog::unwritable_data()
{
    QTest::addColumn<QString>("place");
    QTest::newRow("read-only folder") << QStringLiteral("readonly/kalvine.log");
    QTest::newRow("a folder in the file's place") << QStringLiteral("kalvine.log");
    QTest::newRow("missing folder") << QStringLiteral("gone/kalvine.log");
}

// An entry that cannot be written is reported to the caller and nothing else.
void TestActivityLog::unwritable()
{
    QFETCH(QString, place);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Sets up three places. readonly allows its owner only to read and enter it, so no file can be
    // made there. A folder named kalvine.log sits on the file's own path. gone is never created.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("readonly")));
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("readonly")),
                                  QFile::ReadOwner | QFile::ExeOwner));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("kalvine.log")));

    FileAccessGuard guard;
    // The rest of the test runs only with the guard active.
    QVERIFY(guard.active());
    FakeClock clock;
    ActivityLog log(dir.filePath(place), clock);
    QVERIFY(!log.load());
    QVERIFY(!log.connection());
    QVERIFY(!log.disconnection(QStringLiteral(" 0 : 0 : 5"), QStringLiteral("0,00"),
                               QStringLiteral("100,00")));
    QVERIFY(!log.unload());
    // In the folder row the path does exist, but as a directory, so isFile is false there too.
    QVERIFY(!QFileInfo(log.path()).isFile());
}

QTEST_GUILESS_MAIN(TestActivityLog)
#include "TestActivityLog.moc"
