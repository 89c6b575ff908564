// Decimal digits as the program reads and writes them: whole numbers from the
// settings file, the number a typed text starts with, amounts of money, and
// zero-padded figures.
#include "../support/OptionalAmount.h"
#include "values/Digits.h"

#include <QtTest>

class TestDigits : public QObject
{
    Q_OBJECT

private slots:
    void isDigit_data();
    void isDigit();
    void isWholeNumber_data();
    void isWholeNumber();
    void wholeNumber_data();
    void wholeNumber();
    void leadingNumber_data();
    void leadingNumber();
    void amount_data();
    void amount();
    void twoDigits_data();
    void twoDigits();
    void padded_data();
    void padded();
};

// Only the ASCII digits 0 to 9 count: their neighbours '/' and ':' are rejected, and so are digits
// of other scripts and forms such as the fullwidth and superscript ones.
void TestDigits::isDigit_data()
{
    QTest::addColumn<QChar>("c");
    QTest::addColumn<bool>("digit");
    QTest::newRow("0") << QChar(u'0') << true;
    QTest::newRow("9") << QChar(u'9') << true;
    QTest::newRow("the character before 0") << QChar(u'/') << false;
    QTest::newRow("the character after 9") << QChar(u':') << false;
    QTest::newRow("letter") << QChar(u'a') << false;
    QTest::newRow("Arabic-Indic one") << QChar(u'\u0661') << false;
    QTest::newRow("fullwidth one") << QChar(u'\uFF11') << false;
    QTest::newRow("superscript two") << QChar(u'\u00B2') << false;
}

void TestDigits::isDigit()
{
    QFETCH(QChar, c);
    QFETCH(bool, digit);
    QCOMPARE(Digits::isDigit(c), digit);
}

// isWholeNumber checks the form only, not the size. A single leading minus is allowed only when
// asked for and must be followed by at least one digit; nothing else may appear, not even a blank
// at either end.
void TestDigits::isWholeNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("minusAllowed");
    QTest::addColumn<bool>("whole");
    QTest::newRow("digits") << "250" << false << true;
    QTest::newRow("leading zeros") << "007" << false << true;
    // Twenty nines pass although no qint64 holds them, so passing this check does not mean
    // wholeNumber will read the text; wholeNumber stops at fifteen digits.
    QTest::newRow("more digits than any field holds") << "99999999999999999999" << false << true;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("empty, minus allowed") << "" << true << false;
    QTest::newRow("minus not allowed") << "-5" << false << false;
    QTest::newRow("minus allowed") << "-5" << true << true;
    // "-0" counts as a whole number; wholeNumber reads it as plain 0.
    QTest::newRow("minus zero") << "-0" << true << true;
    QTest::newRow("minus alone") << "-" << true << false;
    QTest::newRow("two minuses") << "--5" << true << false;
    QTest::newRow("minus after the digits") << "5-" << true << false;
    QTest::newRow("plus sign") << "+5" << true << false;
    QTest::newRow("blank before") << " 5" << false << false;
    QTest::newRow("blank after") << "5 " << false << false;
    QTest::newRow("decimal comma") << "1,5" << false << false;
    QTest::newRow("letter after the digits") << "12a" << false << false;
    QTest::newRow("Arabic-Indic digits") << "\u0661\u0662" << false << false;
}

void TestDigits::isWholeNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, minusAllowed);
    QFETCH(bool, whole);
    QCOMPARE(Digits::isWholeNumber(text, minusAllowed), whole);
}

// wholeNumber trims blanks, tabs and line ends around the text but allows none inside it, not even
// between the minus and the digits, and accepts no plus sign. It takes at most fifteen digits:
// sixteen fail even when the first is a zero, so the limit counts digits written, not the size of
// the value.
void TestDigits::wholeNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("allowFraction");
    QTest::addColumn<std::optional<qint64>>("value");

    QTest::newRow("digits") << "250" << false << some(250);
    QTest::newRow("leading zero") << "07" << false << some(7);
    QTest::newRow("negative") << "-250" << false << some(-250);
    QTest::newRow("minus zero") << "-0" << false << some(0);
    QTest::newRow("blanks around") << "  42 " << false << some(42);
    QTest::newRow("tab and line end around") << "\t42\r\n" << false << some(42);
    QTest::newRow("blank after the minus") << "- 5" << false << kNone;
    QTest::newRow("plus sign") << "+5" << false << kNone;
    QTest::newRow("two minuses") << "--5" << false << kNone;
    QTest::newRow("empty") << "" << false << kNone;
    QTest::newRow("blanks only") << "   " << false << kNone;
    QTest::newRow("minus alone") << "-" << false << kNone;
    QTest::newRow("fifteen digits") << "999999999999999" << false << some(999'999'999'999'999LL);
    QTest::newRow("fifteen digits, negative")
        << "-999999999999999" << false << some(-999'999'999'999'999LL);
    QTest::newRow("sixteen digits") << "1000000000000000" << false << kNone;
    QTest::newRow("sixteen digits with a leading zero") << "0123456789012345" << false << kNone;
    QTest::newRow("letters after") << "12abc" << false << kNone;
    QTest::newRow("letters only") << "abc" << false << kNone;
    QTest::newRow("blank inside") << "1 000" << false << kNone;
    QTest::newRow("Arabic-Indic digits") << "\u0661\u0662" << false << kNone;
    QTest::newRow("comma without fractions") << "7,5" << false << kNone;
    QTest::newRow("point without fractions") << "7.5" << false << kNone;

    // With fractions allowed, one comma or point with at least one digit on each side is read and
    // the value is rounded half away from zero: 7,5 gives 8, -7,5 gives -8 and -0.5 gives -1.
    // Every decimal counts toward the rounding: 7.49999 stays 7, while 1.99999999999999999999
    // becomes 2.
    QTest::newRow("fractions allowed, none given") << "12" << true << some(12);
    QTest::newRow("comma, half rounds up") << "7,5" << true << some(8);
    QTest::newRow("point, under half rounds down") << "7.4" << true << some(7);
    QTest::newRow("under half with more decimals") << "7.49999" << true << some(7);
    QTest::newRow("half with more decimals") << "7.50" << true << some(8);
    QTest::newRow("negative half rounds away from zero") << "-7,5" << true << some(-8);
    QTest::newRow("negative under half") << "-7,4" << true << some(-7);
    QTest::newRow("minus zero and a half") << "-0.5" << true << some(-1);
    QTest::newRow("many decimals") << "1.99999999999999999999" << true << some(2);
    QTest::newRow("blanks around a fraction") << " 7,5 " << true << some(8);
    // A separator needs digits on both sides and may appear only once; without fractions allowed,
    // any separator makes the text unreadable.
    QTest::newRow("separator with no decimals") << "7," << true << kNone;
    QTest::newRow("no whole part") << ",5" << true << kNone;
    QTest::newRow("two separators") << "1,2,3" << true << kNone;
    QTest::newRow("letter after the decimals") << "1.5x" << true << kNone;
    // The fifteen-digit ceiling holds for the whole part even when a fraction follows it.
    QTest::newRow("sixteen digits before a fraction") << "1000000000000000.0" << true << kNone;
}

void TestDigits::wholeNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, allowFraction);
    QFETCH(std::optional<qint64>, value);
    // Comparing the optionals checks both whether a value was read and, when it was, the value
    // itself.
    QCOMPARE(Digits::wholeNumber(text, allowFraction), value);
}

// leadingNumber gives a number for any text: it skips leading blanks, takes one optional sign and
// then the ASCII digits that follow, stopping at the first other character, so "1 000" gives 1 and
// "12abc" gives 12. With no digit right after the sign, or none at all, the result is 0.
void TestDigits::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");
    QTest::newRow("digits") << "250" << qint64(250);
    QTest::newRow("leading zero") << "07" << qint64(7);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("negative") << "-250" << qint64(-250);
    QTest::newRow("letters after") << "12abc" << qint64(12);
    QTest::newRow("letters only") << "abc" << qint64(0);
    QTest::newRow("leading blanks") << "  7" << qint64(7);
    QTest::newRow("plus sign") << "+3" << qint64(3);
    QTest::newRow("decimal comma") << "1,5" << qint64(1);
    QTest::newRow("sign alone") << "-" << qint64(0);
    // Long runs of digits saturate at twelve nines in either direction instead of wrapping:
    // 1000000000000 already gives 999999999999.
    QTest::newRow("far too long") << "99999999999999999999999999" << qint64(999'999'999'999LL);
    QTest::newRow("far too long, negative")
        << "-99999999999999999999999999" << qint64(-999'999'999'999LL);
    QTest::newRow("just below saturation") << "999999999998" << qint64(999'999'999'998LL);
    QTest::newRow("one past saturation") << "1000000000000" << qint64(999'999'999'999LL);
    QTest::newRow("blanks after the digits") << "12  " << qint64(12);
    QTest::newRow("blank inside") << "1 000" << qint64(1);
    // The sign must be followed at once by a digit: a blank or a second sign after it gives 0.
    QTest::newRow("blank after the sign") << "- 5" << qint64(0);
    QTest::newRow("two signs") << "+-3" << qint64(0);
    QTest::newRow("minus zero") << "-0" << qint64(0);
    QTest::newRow("Arabic-Indic digits") << "\u0661\u0662" << qint64(0);
}

void TestDigits::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(qint64, value);
    QCOMPARE(Digits::leadingNumber(text), value);
}

// amount reads money as kopecks. A comma or point separates roubles from kopecks, the roubles may
// be empty (",50" is 50), and a leading minus still applies when they are (-,30 is -30), the form
// the balance counter shows below a rouble. Blanks are allowed only around the text; digit
// grouping, a plus sign, two minuses, a second separator or trailing text make it invalid.
void TestDigits::amount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("kopecks");

    QTest::newRow("comma") << QStringLiteral("100,00") << true << qint64(10000);
    QTest::newRow("point") << QStringLiteral("100.00") << true << qint64(10000);
    QTest::newRow("no whole roubles") << QStringLiteral(",50") << true << qint64(50);
    QTest::newRow("negative, no whole roubles") << QStringLiteral("-,30") << true << qint64(-30);
    QTest::newRow("negative zero roubles") << QStringLiteral("-0,30") << true << qint64(-30);
    QTest::newRow("negative") << QStringLiteral("-1.70") << true << qint64(-170);
    QTest::newRow("whole roubles") << QStringLiteral("5") << true << qint64(500);
    QTest::newRow("minus zero") << QStringLiteral("-0") << true << qint64(0);
    QTest::newRow("one decimal") << QStringLiteral("12,5") << true << qint64(1250);
    // 0,005 is exactly half a kopeck and rounds up to 1; the negative row below rounds it to -1,
    // away from zero.
    QTest::newRow("third decimal rounds") << QStringLiteral("0,005") << true << qint64(1);
    QTest::newRow("blanks around") << QStringLiteral(" 99,95 ") << true << qint64(9995);
    QTest::newRow("grouped with a blank") << QStringLiteral("1 000,00") << false << qint64(0);
    QTest::newRow("grouped with a comma") << QStringLiteral("1,000.00") << false << qint64(0);
    QTest::newRow("empty") << QString() << false << qint64(0);
    QTest::newRow("minus alone") << QStringLiteral("-") << false << qint64(0);
    QTest::newRow("separator alone") << QStringLiteral(",") << false << qint64(0);
    QTest::newRow("waiting text") << QStringLiteral("Wait...") << false << qint64(0);
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0661\u0662") << false << qint64(0);

    // Decimals past the second round the kopecks half away from zero, and the carry can reach the
    // roubles: 9,995 is 999.5 kopecks, rounded to 1000. 0,0049 stays under half a kopeck and gives
    // 0, while 0,0149 is 1.49 and gives 1.
    QTest::newRow("rounding carries into the roubles") << QStringLiteral("9,995") << true
                                                       << qint64(1000);
    QTest::newRow("negative third decimal rounds away from zero")
        << QStringLiteral("-0,005") << true << qint64(-1);
    QTest::newRow("third decimal under half") << QStringLiteral("0,0049") << true << qint64(0);
    QTest::newRow("more decimals") << QStringLiteral("0,0149") << true << qint64(1);
    // Fifteen whole-rouble digits are the most accepted, 99 999 999 999 999 999 kopecks with their
    // decimals; a sixteenth digit makes the text invalid.
    QTest::newRow("fifteen whole digits")
        << QStringLiteral("999999999999999,99") << true << qint64(99'999'999'999'999'999LL);
    QTest::newRow("sixteen whole digits") << QStringLiteral("1000000000000000,00") << false
                                          << qint64(0);
    QTest::newRow("plus sign") << QStringLiteral("+5,00") << false << qint64(0);
    QTest::newRow("two minuses") << QStringLiteral("--5") << false << qint64(0);
    QTest::newRow("blank after the minus") << QStringLiteral("- 5") << false << qint64(0);
    QTest::newRow("currency after") << QStringLiteral("5,00 \u0440\u0443\u0431") << false
                                    << qint64(0);
    QTest::newRow("two separators") << QStringLiteral("1,2,3") << false << qint64(0);
}

void TestDigits::amount()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, kopecks);

    // Invalid rows carry a kopeck figure of 0 that is never compared; only the missing value is
    // checked for them.
    const std::optional<qint64> amount = Digits::amount(text);
    QCOMPARE(amount.has_value(), valid);
    if (valid)
        QCOMPARE(*amount, kopecks);
}

// twoDigits pads to two digits and keeps only the last two of a larger value: 5 gives 05, 123405
// gives 05 and 100 gives 00.
void TestDigits::twoDigits_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00";
    QTest::newRow("one digit") << qint64(5) << "05";
    QTest::newRow("ten") << qint64(10) << "10";
    QTest::newRow("ninety-nine") << qint64(99) << "99";
    // The money counters pass a whole amount and show its kopecks.
    QTest::newRow("kopecks of a larger amount") << qint64(123405) << "05";
    QTest::newRow("a whole rouble") << qint64(100) << "00";
}

void TestDigits::twoDigits()
{
    QFETCH(qint64, value);
    QFETCH(QString, text);
    QCOMPARE(Digits::twoDigits(value), text);
}

// padded pads with zeros up to the given width but never shortens: 1234 asked for in two digits
// stays 1234, and 16 in three becomes 016.
void TestDigits::padded_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("text");
    QTest::newRow("hour") << qint64(7) << 2 << "07";
    QTest::newRow("zero") << qint64(0) << 2 << "00";
    QTest::newRow("tariff roubles") << qint64(16) << 3 << "016";
    QTest::newRow("one tariff rouble") << qint64(1) << 3 << "001";
    QTest::newRow("exactly wide enough") << qint64(999) << 3 << "999";
    QTest::newRow("wider than asked keeps every digit") << qint64(1234) << 2 << "1234";
    QTest::newRow("one digit asked") << qint64(7) << 1 << "7";
}

void TestDigits::padded()
{
    QFETCH(qint64, value);
    QFETCH(int, digits);
    QFETCH(QString, text);
    QCOMPARE(Digits::padded(value, digits), text);
}

QTEST_APPLESS_MAIN(TestDigits)
#include "TestDigits.moc"
