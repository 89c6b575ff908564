// The record an exit leaves of what it could not write reads back as it was
// written, to the kopeck and the byte, and a file that is not one is no record.
#include "meter/PendingFile.h"

#include "../support/TestFiles.h"

#include <QTemporaryDir>
#include <QtTest>

class TestPendingFile : public QObject
{
    Q_OBJECT

private slots:
    void readsBackWhatItWrote();
    void refusesWhatIsNotARecord_data();
    void refusesWhatIsNotARecord();
};

void TestPendingFile::readsBackWhatItWrote()
{
    QTemporaryDir dir;
    // The state/kalvine folders do not exist inside the fresh temporary folder, so a passing write
    // shows that the record's parent folders are made on demand.
    const PendingFile file(dir.filePath(QStringLiteral("state/kalvine/pending.json")));
    QVERIFY(!file.exists());

    ConnectionRecord ended;
    ended.id = 7;
    ended.started = QDateTime(QDate(2024, 3, 1), QTime(12, 0, 1), Qt::OffsetFromUTC, 10800);
    ended.ended = ended.started.addSecs(25);
    ended.seconds = 25;
    ended.money = 250;
    // A negative balance in kopecks, far from zero, must come back exact to the kopeck.
    ended.balance = -999'999'999'999'95;
    ended.tariff = QStringLiteral("00:00 - 24:00   036,00");
    ended.link = QStringLiteral("ppp0");
    ended.connection = QStringLiteral("МТС");
    // Past 2^53, where a JSON number would round.
    ended.received = (qint64(1) << 53) + 1;
    ended.sent = 3;
    ended.roamed = true;
    ended.roamingBytes = 5;
    ended.endedBy = QStringLiteral("exit");
    ended.apps = {{QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"),
                   QStringLiteral("firefox"), 10, 20, 30}};
    // A second row with id 0, no byte counts and no apps checks that absent optional values read
    // back as absent rather than as zero.
    ConnectionRecord neverWritten = ended;
    neverWritten.id = 0;
    neverWritten.received.reset();
    neverWritten.sent.reset();
    neverWritten.apps.clear();

    PendingFile::Contents contents;
    // The 500 milliseconds must survive the round trip, not just the whole seconds.
    contents.written = QDateTime(QDate(2024, 3, 1), QTime(12, 0, 30, 500), Qt::OffsetFromUTC, 10800);
    contents.balance = 9130;
    contents.fileBalance = 10000;
    contents.balanceBehind = true;
    contents.rows = {ended, neverWritten};
    // Connection 7 stored 1000 bytes in total, 5 of them while roaming, as the checks below read
    // them back.
    contents.stored = {{7, {1000, 5}}};
    contents.logLines = {QStringLiteral("01.03.2024 12:00:30 - Unload")};
    QVERIFY(file.write(contents));

    const std::optional<PendingFile::Contents> read = file.read();
    QVERIFY(read);
    QCOMPARE(read->written, contents.written);
    QCOMPARE(read->rows.at(0).started, ended.started);
    QCOMPARE(read->rows.at(0), ended);
    QCOMPARE(read->rows.at(1), neverWritten);
    QCOMPARE(read->balance, contents.balance);
    QCOMPARE(read->fileBalance, contents.fileBalance);
    QCOMPARE(read->balanceBehind, contents.balanceBehind);
    QCOMPARE(read->stored.size(), 1);
    QCOMPARE(read->stored.value(7).total, 1000);
    QCOMPARE(read->stored.value(7).roaming, 5);
    QCOMPARE(read->logLines, contents.logLines);
    // After remove, exists must turn false, so a removed record cannot be read again as pending.
    QVERIFY(file.remove());
    QVERIFY(!file.exists());
}

void TestPendingFile::refusesWhatIsNotARecord_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("OstR=100\r\n");
    QTest::newRow("no balance") << QByteArray(R"({"written":"2024-03-01T12:00:00.000+03:00"})");
    // Unlike a good record, this one gives the balance as a bare number, and the reader refuses it
    // because it wants the balance as a string.
    QTest::newRow("a balance as a number")
        << QByteArray(R"({"written":"2024-03-01T12:00:00.000+03:00","balance":9130})");
    // The balance here is a proper string, so the missing written time alone is enough to refuse
    // the file.
    QTest::newRow("no time") << QByteArray(R"({"balance":"9130"})");
}

void TestPendingFile::refusesWhatIsNotARecord()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pending.json"));
    QVERIFY(writeBytes(path, bytes));
    // A refused file reads as an empty optional, never as partly filled Contents.
    QVERIFY(!PendingFile(path).read());
}

// No application object is built, since nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestPendingFile)
#include "TestPendingFile.moc"
