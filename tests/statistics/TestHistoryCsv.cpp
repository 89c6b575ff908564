// The history as CSV: exact bytes for every kind of field, RFC 4180 quoting,
// decimal-point amounts, times with their offsets, UTF-8 text and the
// apostrophe that keeps spreadsheet programs from running a text as a formula.
#include "statistics/HistoryCsv.h"
#include "history/HistoryList.h"

#include <QBuffer>
#include <QtTest>

namespace {

// Every expected byte string below is this header, with its fourteen column names, followed by the
// record lines; each line, the header included, ends in CRLF as RFC 4180 asks.
const QByteArray kHeader = "start,end,seconds,money,balance,tariff,link,ended by,received,sent,"
                          "connection,operator,roamed,roaming bytes\r\n";

// Builds a time with a fixed offset from UTC given in minutes. The default of 180 gives the +03:00
// suffix in the expected lines; -300 gives -05:00 and 330 gives +05:30.
QDateTime at(int day, int hour, int minute, int second, int offsetMinutes = 180)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute, second), Qt::OffsetFromUTC,
                     offsetMinutes * 60);
}

// An hour and a half at Moscow's offset, over a plain link, hung up.
ConnectionRecord plain()
{
    ConnectionRecord r;
    r.id = 7;
    r.started = at(13, 9, 15, 0);
    r.ended = at(13, 10, 45, 0);
    // The length is written as the bare number of seconds, 5400, not as a duration.
    r.seconds = 5400;
    // Money and balance are whole hundredths, so 2505 is written as 25.05 and 7495 as 74.95, with
    // a decimal point.
    r.money = 2505;
    r.balance = 7495;
    // Runs of spaces are no reason to quote, so this tariff appears as it stands.
    r.tariff = QStringLiteral("08:00 - 20:00   016.70");
    r.link = QStringLiteral("ppp0");
    r.endedBy = QStringLiteral("disconnect");
    return r;
}

// The fields of plain() up to its bytes, which it does not know.
const QByteArray kPlainHead = "2026-12-13T09:15:00+03:00,2026-12-13T10:45:00+03:00,5400,25.05,74.95,"
                              "08:00 - 20:00   016.70,ppp0,disconnect,,,";

// The unset byte counts and names come out as empty fields. Roamed and roaming bytes come out as 0
// even though nothing set them, so the line still has fourteen fields.
const QByteArray kPlainLine =
    "2026-12-13T09:15:00+03:00,2026-12-13T10:45:00+03:00,5400,25.05,74.95,"
    "08:00 - 20:00   016.70,ppp0,disconnect,,,,,0,0\r\n";

} // namespace

// Lets QTest::addColumn carry a whole ConnectionRecord in line_data's table.
Q_DECLARE_METATYPE(ConnectionRecord)

class TestHistoryCsv : public QObject
{
    Q_OBJECT

private slots:
    void emptyHistoryIsTheHeaderAlone();
    void line_data();
    void line();
    void linesKeepTheListsOrder();
    void historyWrittenWhole_data();
    void historyWrittenWhole();
    void aFailedPageIsNoExport();
};

void TestHistoryCsv::emptyHistoryIsTheHeaderAlone()
{
    // With no records the result is exactly the header line: no byte-order mark before it and no
    // blank line after it.
    QCOMPARE(historyCsv({}), kHeader);
}

void TestHistoryCsv::line_data()
{
    QTest::addColumn<ConnectionRecord>("record");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("plain") << plain() << kPlainLine;

    ConnectionRecord r = plain();
    // A zero amount still gets two decimals, 0.00. A balance of -30 hundredths keeps its sign
    // before the leading zero: -0.30.
    r.money = 0;
    r.balance = -30;
    QTest::newRow("nothing spent, balance below zero")
        << r
        << QByteArray("2026-12-13T09:15:00+03:00,2026-12-13T10:45:00+03:00,5400,0.00,-0.30,"
                      "08:00 - 20:00   016.70,ppp0,disconnect,,,,,0,0\r\n");

    r = plain();
    // 12'345'678'901 does not fit in 32 bits and is written in full. A sent count of 0 is written
    // as 0, unlike an unset count, which stays empty.
    r.received = 12'345'678'901;
    r.sent = 0;
    QTest::newRow("bytes known, nothing sent")
        << r
        << QByteArray("2026-12-13T09:15:00+03:00,2026-12-13T10:45:00+03:00,5400,25.05,74.95,"
                      "08:00 - 20:00   016.70,ppp0,disconnect,12345678901,0,,,0,0\r\n");

    r = plain();
    // 123456789 hundredths is written as 1234567.89, with no thousands separator, and -1234 as
    // -12.34.
    r.money = 123456789;
    r.balance = -1234;
    r.seconds = 1;
    QTest::newRow("large money, roubles below zero")
        << r
        << QByteArray("2026-12-13T09:15:00+03:00,2026-12-13T10:45:00+03:00,1,1234567.89,-12.34,"
                      "08:00 - 20:00   016.70,ppp0,disconnect,,,,,0,0\r\n");

    r = plain();
    // 23:59:59 at -05:00 and 04:59:59 UTC are the same instant. Each time keeps its own offset,
    // and UTC is written as +00:00 rather than Z.
    r.started = at(13, 23, 59, 59, -5 * 60);
    r.ended = QDateTime(QDate(2026, 12, 14), QTime(4, 59, 59), Qt::UTC);
    QTest::newRow("offsets west and UTC")
        << r
        << QByteArray("2026-12-13T23:59:59-05:00,2026-12-14T04:59:59+00:00,5400,25.05,74.95,"
                      "08:00 - 20:00   016.70,ppp0,disconnect,,,,,0,0\r\n");

    r = plain();
    r.started = at(1, 0, 0, 0, 5 * 60 + 30);
    // An invalid end, as for a connection still being counted, leaves the end field empty. The
    // cleared link and ended-by fields are empty too.
    r.ended = QDateTime();
    r.endedBy.clear();
    r.link.clear();
    QTest::newRow("still counted, half-hour offset, no link")
        << r
        << QByteArray("2026-12-01T00:00:00+05:30,,5400,25.05,74.95,08:00 - 20:00   016.70,,,,,,"
                      ",0,0\r\n");

    r = plain();
    // A comma inside a field makes the whole field quoted.
    r.tariff = QStringLiteral("20:00 - 08:00   016,70");
    QTest::newRow("comma quoted")
        << r
        << QByteArray("2026-12-13T09:15:00+03:00,2026-12-13T10:45:00+03:00,5400,25.05,74.95,"
                      "\"20:00 - 08:00   016,70\",ppp0,disconnect,,,,,0,0\r\n");

    r = plain();
    // Quotes inside a field are doubled, and the field is wrapped in quotes.
    r.tariff = QStringLiteral("the \"night\" tariff");
    QTest::newRow("quotes doubled")
        << r
        << QByteArray("2026-12-13T09:15:00+03:00,2026-12-13T10:45:00+03:00,5400,25.05,74.95,"
                      "\"the \"\"night\"\" tariff\",ppp0,disconnect,,,,,0,0\r\n");

    r = plain();
    // A CR or LF anywhere in a field forces quoting, and the raw character stays inside the
    // quotes. The tariff column comes before the link column.
    r.link = QStringLiteral("ppp\n0");
    r.tariff = QStringLiteral("day\rnight");
    QTest::newRow("LF and CR quoted")
        << r
        << QByteArray("2026-12-13T09:15:00+03:00,2026-12-13T10:45:00+03:00,5400,25.05,74.95,"
                      "\"day\rnight\",\"ppp\n0\",disconnect,,,,,0,0\r\n");

    r = plain();
    // Non-ASCII text is written as its UTF-8 bytes. Here it needs no quoting, since it holds no
    // comma, quote or line break.
    r.tariff = QStringLiteral("Ночной 016.70");
    r.link = QStringLiteral("модем");
    QTest::newRow("Cyrillic in UTF-8")
        << r
        << QByteArray("2026-12-13T09:15:00+03:00,2026-12-13T10:45:00+03:00,5400,25.05,74.95,"
                      "\xd0\x9d\xd0\xbe\xd1\x87\xd0\xbd\xd0\xbe\xd0\xb9 016.70,"
                      "\xd0\xbc\xd0\xbe\xd0\xb4\xd0\xb5\xd0\xbc,disconnect,,,,,0,0\r\n");

    r = plain();
    // A leading equals, plus or minus gets an apostrophe before it. The formula's own quotes and
    // comma then force quoting, so the apostrophe sits just inside the opening quote and the inner
    // quotes are doubled.
    r.tariff = QStringLiteral("=HYPERLINK(\"http://x\",\"y\")");
    r.link = QStringLiteral("+1");
    r.endedBy = QStringLiteral("-2");
    QTest::newRow("formula, plus and minus")
        << r
        << QByteArray("2026-12-13T09:15:00+03:00,2026-12-13T10:45:00+03:00,5400,25.05,74.95,"
                      "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",'+1,'-2,,,,,0,0\r\n");

    r = plain();
    // An at sign, tab or CR in first place is prefixed too. The CR case is then also quoted
    // because of the CR itself.
    r.tariff = QStringLiteral("@SUM(A1:A2)");
    r.link = QStringLiteral("\tcmd");
    r.endedBy = QStringLiteral("\r=1");
    QTest::newRow("at, tab and CR first")
        << r
        << QByteArray("2026-12-13T09:15:00+03:00,2026-12-13T10:45:00+03:00,5400,25.05,74.95,"
                      "'@SUM(A1:A2),'\tcmd,\"'\r=1\",,,,,0,0\r\n");

    r = plain();
    // Formula signs after the first character are left as they are, and so is an apostrophe
    // already in first place; neither field gets a second apostrophe.
    r.tariff = QStringLiteral("a=b-c");
    r.link = QStringLiteral("'quoted");
    QTest::newRow("formula signs inside are left")
        << r
        << QByteArray("2026-12-13T09:15:00+03:00,2026-12-13T10:45:00+03:00,5400,25.05,74.95,"
                      "a=b-c,'quoted,disconnect,,,,,0,0\r\n");

    r = plain();
    r.link = QStringLiteral("wwan0");
    // Connection and operator names fill their own columns. Roamed true is written as 1, and the
    // roaming byte count as a plain number.
    r.connection = QStringLiteral("MTS Internet");
    r.operatorName = QStringLiteral("MegaFon");
    r.received = 3'000'000;
    r.sent = 1'000'000;
    r.roamed = true;
    r.roamingBytes = 1'234'567;
    QTest::newRow("a mobile connection that roamed")
        << r
        << QByteArray("2026-12-13T09:15:00+03:00,2026-12-13T10:45:00+03:00,5400,25.05,74.95,"
                      "08:00 - 20:00   016.70,wwan0,disconnect,3000000,1000000,"
                      "MTS Internet,MegaFon,1,1234567\r\n");

    // The row above is kept, so the link and byte counts stay and only the names and roaming
    // change. The comma quotes the connection name; the operator name needs no quotes.
    r.roamed = false;
    r.roamingBytes = 0;
    r.connection = QStringLiteral("Мобильный, МТС");
    r.operatorName = QStringLiteral("Билайн");
    QTest::newRow("at home, a comma and Cyrillic in the names")
        << r
        << QByteArray("2026-12-13T09:15:00+03:00,2026-12-13T10:45:00+03:00,5400,25.05,74.95,"
                      "08:00 - 20:00   016.70,wwan0,disconnect,3000000,1000000,"
                      "\"\xd0\x9c\xd0\xbe\xd0\xb1\xd0\xb8\xd0\xbb\xd1\x8c\xd0\xbd\xd1\x8b\xd0\xb9, "
                      "\xd0\x9c\xd0\xa2\xd0\xa1\",\xd0\x91\xd0\xb8\xd0\xbb\xd0\xb0\xd0\xb9\xd0\xbd,"
                      "0,0\r\n");

    // The network and the user name these: a formula start in either is
    // text to the spreadsheet.
    r = plain();
    // Only the first character triggers the apostrophe. The pipe, spaces and apostrophes inside
    // this name need no quoting, so the field stays unquoted.
    r.connection = QStringLiteral("=cmd|' /C calc'!A0");
    r.operatorName = QStringLiteral("+7 Telecom");
    r.roamed = true;
    QTest::newRow("name and operator: equals and plus")
        << r
        << kPlainHead + "'=cmd|' /C calc'!A0,'+7 Telecom,1,0\r\n";

    r = plain();
    r.connection = QStringLiteral("-1+1");
    r.operatorName = QStringLiteral("@operator");
    QTest::newRow("name and operator: minus and at")
        << r
        << kPlainHead + "'-1+1,'@operator,0,0\r\n";

    r = plain();
    // An LF in first place is prefixed and then quoted because of the LF. A tab in first place is
    // prefixed only.
    r.connection = QStringLiteral("\n=1+1");
    r.operatorName = QStringLiteral("\t@SUM(A1)");
    QTest::newRow("name and operator: LF and tab first")
        << r
        << kPlainHead + "\"'\n=1+1\",'\t@SUM(A1),0,0\r\n";
}

void TestHistoryCsv::line()
{
    QFETCH(ConnectionRecord, record);
    QFETCH(QByteArray, expected);
    // Each row's record is written alone under the header.
    QCOMPARE(historyCsv({record}), kHeader + expected);
}

void TestHistoryCsv::linesKeepTheListsOrder()
{
    ConnectionRecord older = plain();
    older.id = 3;
    // The older record: 30 seconds, 14 hundredths written as 0.14, and a balance of 10000 written
    // as 100.00.
    older.started = at(2, 21, 0, 0);
    older.ended = at(2, 21, 0, 30);
    older.seconds = 30;
    older.money = 14;
    older.balance = 10000;
    older.endedBy = QStringLiteral("crash");
    const QByteArray olderLine = "2026-12-02T21:00:00+03:00,2026-12-02T21:00:30+03:00,30,0.14,100.00,"
                                 "08:00 - 20:00   016.70,ppp0,crash,,,,,0,0\r\n";
    // The export keeps the list's order in both directions and does not sort by start time.
    QCOMPARE(historyCsv({plain(), older}), kHeader + kPlainLine + olderLine);
    QCOMPARE(historyCsv({older, plain()}), kHeader + olderLine + kPlainLine);
}

void TestHistoryCsv::historyWrittenWhole_data()
{
    QTest::addColumn<int>("count");
    // Zero, one, counts just either side of 1000 and one past 2000 run the paged writer at its
    // ends and at several lengths.
    for (int count : {0, 1, 999, 1000, 1001, 2345})
        QTest::addRow("%d connections", count) << count;
}

// A history written a page at a time gives every connection once, newest
// first, whatever the number of pages.
void TestHistoryCsv::historyWrittenWhole()
{
    QFETCH(int, count);
    QList<ConnectionRecord> records;
    for (int i = 0; i < count; ++i) {
        ConnectionRecord r = plain();
        r.id = i + 1;
        // Every third at the same instant as the one before it.
        r.started = i % 3 == 2 ? records.last().started : at(1, 0, 0, 0).addSecs(i * 37 % 5000);
        // Money set to i keeps the lines apart even where start times tie.
        r.money = i;
        records.append(r);
    }
    // The same HistoryList is read page by page by writeHistoryCsv and as a whole through
    // records() by historyCsv, so the two outputs must match byte for byte.
    const HistoryList history(records);
    QBuffer out;
    QVERIFY(out.open(QIODevice::WriteOnly));
    QVERIFY(writeHistoryCsv(out, history));
    QCOMPARE(out.data(), historyCsv(history.records()));
    // One CRLF per connection plus the header's. With the byte comparison above, this shows each
    // connection was written once.
    QCOMPARE(out.data().count("\r\n"), count + 1);
}

namespace {

// A history whose second page cannot be read.
class FailingView final : public HistoryView
{
public:
    // The forecast sums play no part in the export, so none are given.
    QList<HistorySums::Sum> daySums(QDate, QDate) const override { return {}; }
    QList<ConnectionRecord> page(const ConnectionRecord *after, int count) const override
    {
        // Any read after a given row fails: it counts the failure and returns no rows. Only the
        // first page, read with no row to start after, succeeds.
        if (after) {
            ++m_failed;
            return {};
        }
        QList<ConnectionRecord> rows;
        for (int i = 0; i < count; ++i) {
            ConnectionRecord r = plain();
            // The first page holds as many rows as were asked for, with ids falling from 100000.
            r.id = 100000 - i;
            rows.append(r);
        }
        return rows;
    }
    // The failure count the export can read back to tell a failed page from the end of the
    // history.
    int failedReads() const override { return m_failed; }

private:
    // Mutable because page() is const yet has to count its failures.
    mutable int m_failed = 0;
};

} // namespace

// An export that lost rows to a damaged page says it failed, so the user is
// not left with a short file taken for the whole history.
void TestHistoryCsv::aFailedPageIsNoExport()
{
    const FailingView history;
    QBuffer out;
    QVERIFY(out.open(QIODevice::WriteOnly));
    // The write reports failure even though rows from the first page may already be in the buffer.
    QVERIFY(!writeHistoryCsv(out, history));
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestHistoryCsv)
#include "TestHistoryCsv.moc"
