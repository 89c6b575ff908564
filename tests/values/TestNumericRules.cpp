// The rules of the numeric fields as plain values: which keys type, what a
// text becomes, where the scroll bar goes, and how much of a paste fits.
#include "values/NumericRules.h"

#include <QtTest>

using NumericRules::Rule;
// Lets the data tables carry a pointer to one of the NumericRules Rule objects as a column; each
// row points at a named Rule, and the test slots dereference it when they call the rule functions.
Q_DECLARE_METATYPE(const Rule *)

namespace {

// Marks a row where the function under test returns an empty optional, meaning the text or key is
// left as it stands; it differs from every real expected text in these tables.
const QString kStands = QStringLiteral("<stands>");

// Folds both outcomes into one QString column: an empty optional becomes kStands, so
// textRewrite(Hour, "23") returning nothing compares equal to kStands.
QString shown(const std::optional<QString> &text)
{
    return text ? *text : kStands;
}

} // namespace

// Each pair of slots is a Qt data-driven test: the _data slot fills a table of rows, and the plain
// slot runs once per row, reading the row with QFETCH.
class TestNumericRules : public QObject
{
    Q_OBJECT

private slots:
    void onlyNumber_data();
    void onlyNumber();
    void textRewrite_data();
    void textRewrite();
    void scrollTarget_data();
    void scrollTarget();
    void lastStep_data();
    void lastStep();
    void digitOverZero_data();
    void digitOverZero();
    void limitEdit_data();
    void limitEdit();
};

void TestNumericRules::onlyNumber_data()
{
    // The key is a character code held as an int; the result is what Only_Number returns: the same
    // code when the key may type, 0 when it is refused.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    // Adds ten rows, '0' to '9', each expected to come back unchanged.
    for (char digit = '0'; digit <= '9'; ++digit)
        QTest::addRow("digit %c", digit) << int(digit) << int(digit);
    // Code 8 is Backspace, passed through so that erasing still works, while Enter (13) and Esc
    // (27) are refused with 0.
    QTest::newRow("Backspace") << 8 << 8;
    QTest::newRow("minus") << int('-') << 0;
    QTest::newRow("comma") << int(',') << 0;
    QTest::newRow("point") << int('.') << 0;
    QTest::newRow("blank") << int(' ') << 0;
    QTest::newRow("letter") << int('a') << 0;
    // 0x0436 lies above the single-byte range, so refusal is checked past plain ASCII letters too.
    QTest::newRow("Cyrillic letter") << 0x0436 << 0;
    QTest::newRow("Enter") << 13 << 0;
    QTest::newRow("Esc") << 27 << 0;
}

void TestNumericRules::onlyNumber()
{
    QFETCH(int, key);
    QFETCH(int, result);
    QCOMPARE(NumericRules::Only_Number(key), result);
}

void TestNumericRules::textRewrite_data()
{
    QTest::addColumn<const Rule *>("rule");
    QTest::addColumn<QString>("text");
    // Holds the rewritten text, or kStands when the rule keeps the text as typed.
    QTest::addColumn<QString>("expected");
    // Empty text becomes "0" here, and also for both tariff fields in the rows below.
    QTest::newRow("empty hour") << &NumericRules::Hour << "" << "0";
    QTest::newRow("hour 23") << &NumericRules::Hour << "23" << kStands;
    // An out-of-range hour resets to "0" rather than being clamped. Correction and BalanceKopecks
    // clamp instead: 5000 becomes 999 and 150 becomes 99. So the rules differ in how they treat
    // overflow.
    QTest::newRow("hour 24 is not cut back to 23") << &NumericRules::Hour << "24" << "0";
    QTest::newRow("hour 99") << &NumericRules::Hour << "99" << "0";
    // A leading zero that is still in range is kept, so "07" stands.
    QTest::newRow("hour 07 keeps its zero") << &NumericRules::Hour << "07" << kStands;
    QTest::newRow("minute 59") << &NumericRules::Minute << "59" << kStands;
    QTest::newRow("minute 75") << &NumericRules::Minute << "75" << "0";
    QTest::newRow("empty roubles") << &NumericRules::TariffRoubles << "" << "0";
    QTest::newRow("empty kopecks") << &NumericRules::TariffKopecks << "" << "0";
    QTest::newRow("correction 150") << &NumericRules::Correction << "150" << kStands;
    // Leading digits are kept and what follows is dropped, so "12abc" becomes "12"; text with no
    // leading digit, such as "abc", becomes "0".
    QTest::newRow("pasted letters") << &NumericRules::TariffRoubles << "12abc" << "12";
    QTest::newRow("letters only") << &NumericRules::TariffRoubles << "abc" << "0";
    QTest::newRow("hour with a letter") << &NumericRules::Hour << "2a" << "2";
    // A minus sign on Hour or BalanceKopecks gives "0". BalanceRoubles, in contrast, keeps "-250"
    // and even "12345" as typed.
    QTest::newRow("negative hour") << &NumericRules::Hour << "-5" << "0";
    QTest::newRow("negative kopecks") << &NumericRules::BalanceKopecks << "-5" << "0";
    // Twenty nines overflow a 64-bit integer; the expected result is still "0".
    QTest::newRow("huge hour") << &NumericRules::Hour << "99999999999999999999" << "0";
    QTest::newRow("correction beyond its bar") << &NumericRules::Correction << "5000" << "999";
    QTest::newRow("kopecks beyond their bar") << &NumericRules::BalanceKopecks << "150" << "99";
    QTest::newRow("negative balance") << &NumericRules::BalanceRoubles << "-250" << kStands;
    QTest::newRow("balance beyond its bar") << &NumericRules::BalanceRoubles << "12345" << kStands;
    QTest::newRow("balance with letters") << &NumericRules::BalanceRoubles << "-12x" << "-12";
    // A lone sign becomes "0", and a leading blank is dropped, so " 250" becomes "250".
    QTest::newRow("balance sign alone") << &NumericRules::BalanceRoubles << "-" << "0";
    QTest::newRow("balance with blanks") << &NumericRules::BalanceRoubles << " 250" << "250";
}

void TestNumericRules::textRewrite()
{
    QFETCH(const Rule *, rule);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(shown(NumericRules::textRewrite(*rule, text)), expected);
}

void TestNumericRules::scrollTarget_data()
{
    QTest::addColumn<const Rule *>("rule");
    QTest::addColumn<QString>("text");
    // scrollTarget returns an optional int; value_or(-1) in the test slot turns "no move" into -1,
    // so no row uses -1 as a real target.
    QTest::addColumn<int>("expected"); // -1: the scroll bar keeps its value
    // A leading zero is dropped when the text is read as a value, so "07" moves the bar to 7.
    QTest::newRow("hour") << &NumericRules::Hour << "07" << 7;
    QTest::newRow("zero") << &NumericRules::TariffRoubles << "0" << 0;
    QTest::newRow("correction 150") << &NumericRules::Correction << "150" << 150;
    QTest::newRow("balance") << &NumericRules::BalanceRoubles << "9999" << 9999;
    // For BalanceRoubles only 0 to 9999 move the bar. Negatives, including "-0" (numerically
    // zero), and 10000 leave the bar where it is.
    QTest::newRow("negative balance") << &NumericRules::BalanceRoubles << "-250" << -1;
    QTest::newRow("balance above -1") << &NumericRules::BalanceRoubles << "-0" << -1;
    QTest::newRow("balance beyond the bar") << &NumericRules::BalanceRoubles << "10000" << -1;
}

void TestNumericRules::scrollTarget()
{
    QFETCH(const Rule *, rule);
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(NumericRules::scrollTarget(*rule, text).value_or(-1), expected);
}

void TestNumericRules::lastStep_data()
{
    QTest::addColumn<const Rule *>("rule");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // lastStep pads one-digit kopecks to two ("5" becomes "05", "0" becomes "00") and cuts "007"
    // to "07". Two digits stand, and roubles and hours are not padded.
    QTest::newRow("one-digit kopecks") << &NumericRules::TariffKopecks << "5" << "05";
    QTest::newRow("zero kopecks") << &NumericRules::BalanceKopecks << "0" << "00";
    QTest::newRow("two-digit kopecks") << &NumericRules::TariffKopecks << "05" << kStands;
    QTest::newRow("three-digit kopecks") << &NumericRules::BalanceKopecks << "007" << "07";
    QTest::newRow("roubles keep one digit") << &NumericRules::TariffRoubles << "5" << kStands;
    QTest::newRow("hours keep one digit") << &NumericRules::Hour << "5" << kStands;
}

void TestNumericRules::lastStep()
{
    QFETCH(const Rule *, rule);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(shown(NumericRules::lastStep(*rule, text)), expected);
}

void TestNumericRules::digitOverZero_data()
{
    QTest::addColumn<const Rule *>("rule");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("key");
    // When the key is refused, expected is kStands and caretAfter is -1.
    QTest::addColumn<QString>("expected"); // kStands: the key stays refused
    QTest::addColumn<int>("caretAfter");
    const Rule *kop = &NumericRules::BalanceKopecks;
    // In a full two-digit field that starts with zero, the typed digit pushes the zero out: "07"
    // with the caret at 2 and "7" typed gives "77", with the caret staying at 2.
    QTest::newRow("07 and 7 at the end") << kop << "07" << 2 << "7" << "77" << 2;
    QTest::newRow("tariff kopecks 05 and 3")
        << &NumericRules::TariffKopecks << "05" << 2 << "3" << "53" << 2;
    QTest::newRow("00 and 7 at the end") << kop << "00" << 2 << "7" << "07" << 2;
    QTest::newRow("00 and 0 at the end") << kop << "00" << 2 << "0" << "00" << 2;
    QTest::newRow("05 and 0 at the end") << kop << "05" << 2 << "0" << "50" << 2;
    // Typed at caret 0 or 1, the digit takes the zero's place: "05" with "3" typed gives "35",
    // with the caret just after the new digit at 1.
    QTest::newRow("before the zero") << kop << "05" << 0 << "3" << "35" << 1;
    QTest::newRow("between the zero and the digit") << kop << "05" << 1 << "3" << "35" << 1;
    // "00" with "7" typed at the start gives "70", while typed at the end it gives "07": only the
    // leading zero gives way.
    QTest::newRow("00 and 7 at the start") << kop << "00" << 0 << "7" << "70" << 1;
    // The key is refused when there is no leading zero ("53"), the field is not full ("0"), the
    // text is longer than two, the key is not a digit, or the rule is Hour or Minute.
    QTest::newRow("no zero to give way") << kop << "53" << 2 << "1" << kStands << -1;
    QTest::newRow("not full yet") << kop << "0" << 1 << "7" << kStands << -1;
    QTest::newRow("longer text of the program") << kop << "007" << 3 << "7" << kStands << -1;
    QTest::newRow("not a digit") << kop << "07" << 2 << "-" << kStands << -1;
    QTest::newRow("hour keeps its zero") << &NumericRules::Hour << "07" << 2 << "7" << kStands
                                         << -1;
    QTest::newRow("minute keeps its zero")
        << &NumericRules::Minute << "05" << 0 << "3" << kStands << -1;
}

void TestNumericRules::digitOverZero()
{
    QFETCH(const Rule *, rule);
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QFETCH(int, caretAfter);
    // Passes only the key's first QChar; every row has a one-character key.
    const auto typed = NumericRules::digitOverZero(*rule, text, caret, key.at(0));
    QCOMPARE(typed ? typed->text : kStands, expected);
    // typed is an optional holding the new text and caret; an empty optional maps to kStands and
    // -1.
    QCOMPARE(typed ? typed->caret : -1, caretAfter);
}

void TestNumericRules::limitEdit_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("expected");
    // limitEdit gets the text before and after an edit and returns what the field keeps under
    // maxLength.
    QTest::newRow("fits") << "1" << "12" << 2 << "12";
    // A paste into a field already at its limit is refused and the old text returns. Pasted into
    // an empty field, "12abc" keeps its first two characters, "12".
    QTest::newRow("paste into a full field") << "20" << "2012abc" << 2 << "20";
    QTest::newRow("paste into an empty field") << "" << "12abc" << 2 << "12";
    // Only the inserted run is cut to the room left. "15" becomes "1" + "99999" + "5"; with room
    // for 2 more characters the run keeps "99", giving "1995".
    QTest::newRow("paste in the middle") << "15" << "1999995" << 4 << "1995";
    QTest::newRow("paste over a selection") << "12" << "9999" << 2 << "99";
    // "-123456" is already over the limit of 4: a deletion is still accepted, but an addition
    // returns the text from before. So the limit only stops growth.
    QTest::newRow("deleting from a long text")
        << "-123456" << "-12345" << 4 << "-12345";
    QTest::newRow("adding to a long text") << "-123456" << "-1234567" << 4 << "-123456";
}

void TestNumericRules::limitEdit()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, maxLength);
    QFETCH(QString, expected);
    QCOMPARE(NumericRules::limitEdit(before, after, maxLength), expected);
}

// No application object is created, since the rules work on plain values.
QTEST_APPLESS_MAIN(TestNumericRules)
#include "TestNumericRules.moc"
