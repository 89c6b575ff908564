// Which balance a start takes when kalvine.ini, the last exit's record and
// the history's newest row disagree: the one written last, never a sum.
#include "meter/StartBalance.h"

#include <QtTest>

using StartBalance::Source;
using StartBalance::Sources;

namespace {

// Only the order of these two times matters below: each row sets which of the file, the exit's
// record and the history's row was written later, and kLate is an hour after kEarly.
const QDateTime kEarly(QDate(2024, 3, 1), QTime(10, 0));
const QDateTime kLate(QDate(2024, 3, 1), QTime(11, 0));

} // namespace

// Runs StartBalance::decide on hand-built Sources, with no files, folder or meter behind them.
class TestStartBalance : public QObject
{
    Q_OBJECT

private slots:
    void decide_data();
    void decide();
    void nothingAnywhereLeavesTheDefaults();
};

void TestStartBalance::decide_data()
{
    // Source goes in as an int so that the table can hold it and decide()'s answer can be compared
    // with it by value.
    QTest::addColumn<Sources>("sources");
    QTest::addColumn<int>("source");
    QTest::addColumn<qint64>("balance");

    // Builds an exit's record: the balance it kept, when it was written, and fileThen, the file's
    // balance at that moment.
    const auto pending = [](qint64 balance, const QDateTime &written, qint64 fileThen) {
        return Sources::Pending{balance, written, fileThen};
    };
    QTest::newRow("the file alone") << Sources{10000, kLate, {}, {}} << int(Source::File) << qint64(10000);
    // The history's row is later, but its balance equals the file's, so the file is named as the
    // source.
    QTest::newRow("the history agrees")
        << Sources{9130, kEarly, {}, Sources::Row{9130, kLate}} << int(Source::File) << qint64(9130);
    // The file holds 10000 from kEarly and the history's row holds 9130 from kLate, so the row's
    // later balance is taken.
    QTest::newRow("the history's row after the file's last write")
        << Sources{10000, kEarly, {}, Sources::Row{9130, kLate}} << int(Source::History) << qint64(9130);
    QTest::newRow("the file written after the row")
        << Sources{25000, kLate, {}, Sources::Row{9130, kEarly}} << int(Source::File) << qint64(25000);
    // The file still holds 10000, the same as the record's fileThen, so the exit did not reach it;
    // the record's 9130 wins although the file's time is later.
    QTest::newRow("the exit's record over a file it could not write")
        << Sources{10000, kLate, pending(9130, kEarly, 10000), {}} << int(Source::Pending)
        << qint64(9130);
    QTest::newRow("the exit's record over an unusable file")
        << Sources{{}, kLate, pending(9130, kEarly, 10000), {}} << int(Source::Pending) << qint64(9130);
    // 25000 is not the record's fileThen of 10000 and the file is the later one, so the file was
    // changed after the exit and stands.
    QTest::newRow("the file changed after the exit")
        << Sources{25000, kLate, pending(9130, kEarly, 10000), {}} << int(Source::File)
        << qint64(25000);
    QTest::newRow("the file changed before the exit's record")
        << Sources{25000, kEarly, pending(9130, kLate, 10000), {}} << int(Source::Pending)
        << qint64(9130);
    // The record written at kLate is taken over a history row of 9700 that carries the same time.
    QTest::newRow("the exit's record over the history's crash row")
        << Sources{10000, kEarly, pending(9130, kLate, 10000), Sources::Row{9700, kLate}}
        << int(Source::Pending) << qint64(9130);
}

void TestStartBalance::decide()
{
    QFETCH(Sources, sources);
    QFETCH(int, source);
    QFETCH(qint64, balance);
    // Every row expects a verdict, so an empty optional fails the row before its fields are read.
    const std::optional<StartBalance::Verdict> verdict = StartBalance::decide(sources);
    QVERIFY(verdict);
    QCOMPARE(int(verdict->source), source);
    QCOMPARE(verdict->balance, balance);
}

void TestStartBalance::nothingAnywhereLeavesTheDefaults()
{
    // With no balance, time, record or row, decide gives no verdict at all.
    QVERIFY(!StartBalance::decide(Sources{}));
}

// No widgets are made, so no application object is needed.
QTEST_APPLESS_MAIN(TestStartBalance)
#include "TestStartBalance.moc"
