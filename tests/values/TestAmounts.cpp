// The amounts of the program's own keys and fields: every limit of each
// range, and what is no amount at all.
#include "values/Amounts.h"
#include "values/MobilePlan.h"
#include "values/Money.h"

#include <QtTest>

#include <limits>

// Registering Verdict as a metatype lets it be a QTest data column and be read back with QFETCH;
// addColumn<Amounts::Verdict> needs it.
Q_DECLARE_METATYPE(Amounts::Verdict)

namespace {

// Kind picks which reader a row goes through, so one data table covers all three ranges.
enum class Kind { Megabytes, Price, Threshold };

// Megabytes have their own reader, while price and threshold share Amounts::money and differ only
// in the range constant passed to it.
Amounts::Reading readAs(Kind kind, const QString &text)
{
    switch (kind) {
    case Kind::Megabytes:
        return Amounts::megabytes(text);
    case Kind::Price:
        return Amounts::money(text, Amounts::kPrice);
    case Kind::Threshold:
        return Amounts::money(text, Amounts::kThreshold);
    }
    // Each enumerator returns inside the switch, so this point is marked unreachable, which also
    // keeps the compiler from warning about a missing return.
    Q_UNREACHABLE();
}

} // namespace

// Kind needs the same registration as Verdict to serve as the first data column.
Q_DECLARE_METATYPE(Kind)

class TestAmounts : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void productsOfTheRangesFit();
};

// Each row gives the kind, the text, the expected verdict and the expected value; the value is
// only checked on Taken, so rejected rows carry 0.
void TestAmounts::read_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Amounts::Verdict>("verdict");
    QTest::addColumn<qint64>("value");

    using V = Amounts::Verdict;
    const Kind mb = Kind::Megabytes;
    const Kind price = Kind::Price;
    const Kind warn = Kind::Threshold;

    // Megabytes are whole numbers from 0 to 999,999,999; anything above is OutOfRange, however
    // many digits it has.
    QTest::newRow("MB min") << mb << "0" << V::Taken << qint64(0);
    QTest::newRow("MB one") << mb << "1" << V::Taken << qint64(1);
    QTest::newRow("MB max") << mb << "999999999" << V::Taken << qint64(999'999'999);
    QTest::newRow("MB max+1") << mb << "1000000000" << V::OutOfRange << qint64(0);
    QTest::newRow("MB that wrapped in bytes") << mb << "123456789012345" << V::OutOfRange
                                              << qint64(0);
    QTest::newRow("MB huge") << mb << QString(40, u'9') << V::OutOfRange << qint64(0);
    // A minus sign followed by digits is still read as a number, so negatives are OutOfRange
    // rather than NotANumber, and "-0" is taken as 0.
    QTest::newRow("MB negative") << mb << "-1" << V::OutOfRange << qint64(0);
    QTest::newRow("MB negative huge") << mb << "-" + QString(30, u'9') << V::OutOfRange
                                      << qint64(0);
    QTest::newRow("MB minus zero") << mb << "-0" << V::Taken << qint64(0);
    // Thirty leading zeros still give 42, so the reader judges the value rather than the length of
    // the text.
    QTest::newRow("MB leading zeros beyond any length")
        << mb << QString(30, u'0') + "42" << V::Taken << qint64(42);
    // Blanks around the number are dropped, but a blank inside it, a plus sign, a separator, a
    // unit or an exponent makes it NotANumber.
    QTest::newRow("MB blanks around") << mb << " 7 " << V::Taken << qint64(7);
    QTest::newRow("MB with a comma") << mb << "1,50" << V::NotANumber << qint64(0);
    QTest::newRow("MB with a point") << mb << "1.50" << V::NotANumber << qint64(0);
    QTest::newRow("MB grouped") << mb << "1 000" << V::NotANumber << qint64(0);
    QTest::newRow("MB plus") << mb << "+5" << V::NotANumber << qint64(0);
    QTest::newRow("MB with a unit") << mb << "500MB" << V::NotANumber << qint64(0);
    QTest::newRow("MB exponent") << mb << "1e9" << V::NotANumber << qint64(0);
    // Only ASCII digits count; other scripts' digits are NotANumber.
    QTest::newRow("MB Arabic-Indic digits") << mb << QStringLiteral("\u0661\u0662") << V::NotANumber
                                            << qint64(0);
    QTest::newRow("MB a lone minus") << mb << "-" << V::NotANumber << qint64(0);
    QTest::newRow("MB words") << mb << "lots" << V::NotANumber << qint64(0);
    // Empty text and blanks alone give Empty, which read() expects to be usable though nothing is
    // taken.
    QTest::newRow("MB empty") << mb << "" << V::Empty << qint64(0);
    QTest::newRow("MB blanks") << mb << "   " << V::Empty << qint64(0);
    // A lone NUL is not treated as blank: it is NotANumber, not Empty.
    QTest::newRow("MB the missing key's NUL") << mb << QString(QChar(u'\0')) << V::NotANumber
                                              << qint64(0);

    // Prices are read as roubles and returned in kopecks: "999999,99" becomes 99,999,999, the top
    // of the range.
    QTest::newRow("price min") << price << "0" << V::Taken << qint64(0);
    QTest::newRow("price max") << price << "999999,99" << V::Taken << qint64(99'999'999);
    QTest::newRow("price max+1") << price << "1000000,00" << V::OutOfRange << qint64(0);
    // "999999,995" rounds up to 100,000,000 kopecks, one above the top, so rounding comes before
    // the range check.
    QTest::newRow("price a kopeck above max, by rounding")
        << price << "999999,995" << V::OutOfRange << qint64(0);
    QTest::newRow("price that cost nothing") << price << "9999999999,99" << V::OutOfRange
                                             << qint64(0);
    QTest::newRow("price huge") << price << QString(25, u'9') + ",99" << V::OutOfRange
                                << qint64(0);
    QTest::newRow("price negative") << price << "-0,01" << V::OutOfRange << qint64(0);
    // Comma and point both serve as the separator; "1.5" gives 150, ",05" gives 5 and "5," gives
    // 500.
    QTest::newRow("price comma") << price << "1,50" << V::Taken << qint64(150);
    QTest::newRow("price point") << price << "1.50" << V::Taken << qint64(150);
    QTest::newRow("price one decimal") << price << "1.5" << V::Taken << qint64(150);
    QTest::newRow("price kopecks alone") << price << ",05" << V::Taken << qint64(5);
    QTest::newRow("price separator last") << price << "5," << V::Taken << qint64(500);
    // A third decimal rounds: 1,239 roubles is 123.9 kopecks, read as 124.
    QTest::newRow("price third decimal rounds") << price << "1,239" << V::Taken << qint64(124);
    // More than one separator, grouping blanks, a separator with no digits, or a currency word all
    // make NotANumber.
    QTest::newRow("price two separators") << price << "1,5.0" << V::NotANumber << qint64(0);
    QTest::newRow("price grouped") << price << "1 000,00" << V::NotANumber << qint64(0);
    QTest::newRow("price a lone comma") << price << "," << V::NotANumber << qint64(0);
    QTest::newRow("price currency") << price << "1,50 руб" << V::NotANumber << qint64(0);
    QTest::newRow("price empty") << price << "" << V::Empty << qint64(0);

    // Thresholds may be negative: they run from -99,999,999,999 to 99,999,999,999 kopecks.
    QTest::newRow("threshold min") << warn << "-999999999,99" << V::Taken
                                   << qint64(-99'999'999'999);
    QTest::newRow("threshold min-1") << warn << "-1000000000,00" << V::OutOfRange << qint64(0);
    QTest::newRow("threshold max") << warn << "999999999,99" << V::Taken << qint64(99'999'999'999);
    // A whole number with no decimals is still roubles: 1000000000 is 100,000,000,000 kopecks, one
    // past the top.
    QTest::newRow("threshold max+1") << warn << "1000000000" << V::OutOfRange << qint64(0);
    QTest::newRow("threshold written back empty before")
        << warn << "999999999999999,99" << V::OutOfRange << qint64(0);
    QTest::newRow("threshold below zero") << warn << "-0,30" << V::Taken << qint64(-30);
    QTest::newRow("threshold garbage") << warn << "ten" << V::NotANumber << qint64(0);
}

// Taken must yield exactly the expected value, every other verdict nullopt, and only Taken or
// Empty counts as usable.
void TestAmounts::read()
{
    QFETCH(Kind, kind);
    QFETCH(QString, text);
    QFETCH(Amounts::Verdict, verdict);
    QFETCH(qint64, value);

    const Amounts::Reading reading = readAs(kind, text);
    QCOMPARE(reading.verdict, verdict);
    QCOMPARE(reading.taken(),
             verdict == Amounts::Verdict::Taken ? std::optional<qint64>(value) : std::nullopt);
    QCOMPARE(reading.usable(),
             verdict == Amounts::Verdict::Taken || verdict == Amounts::Verdict::Empty);
}

// What the ranges promise: the largest amounts, multiplied as the meter
// multiplies them, stay far inside 64 bits.
void TestAmounts::productsOfTheRangesFit()
{
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    const qint64 mostMB = Amounts::kMegabytes.most;
    const qint64 mostPrice = Amounts::kPrice.most;
    // Dividing the limit first means the check itself cannot overflow: the largest megabytes,
    // times bytes per megabyte, times 1000, must fit.
    QVERIFY(mostMB <= most / MobileMoney::kBytesPerMB / 1000);
    // The largest price times the largest megabyte count, times 10, must fit.
    QVERIFY(mostPrice <= most / mostMB / 10);
    // 365 days come to 31,536,000 seconds, so the bound below is the top price times 2,900 years
    // of seconds, which is 91,454,400,000 seconds.
    const qint64 yearSeconds = 365LL * 24 * 3600;
    QVERIFY(mostPrice <= most / (2900 * yearSeconds));
    // The sums the meter shows for them.
    QCOMPARE(MobileMoney::dataKopecks(mostPrice, mostMB * MobileMoney::kBytesPerMB),
             mostPrice * mostMB);
    // An amount of 3600 gives back exactly one price at the largest price, with nothing lost or
    // overflowed.
    QCOMPARE(Money::costKopecks(mostPrice, 3600), mostPrice);
}

// The test runs with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestAmounts)
#include "TestAmounts.moc"
