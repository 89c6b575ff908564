/*
 * Checks how each text read from the settings file becomes the value the program uses: whole
 * numbers for six keys, the balance's roubles and kopecks kept as text, whether a box is ticked,
 * and a link name. Every data function lists the stored text, with clsINI::NotFound() for a key
 * not in the file, beside the value expected, and its test passes that text to one Settings
 * function and compares. Together the rows give each reader's default, the range it accepts and
 * how it treats blanks, fractions, signs and text.
 */
#include "settings/StoredValues.h"
#include "settings/clsINI.h"

#include <QtTest>

// Each row: which key, the text read from the file, what the program uses.
class TestStoredValues : public QObject
{
    Q_OBJECT

private slots:
    void numbers_data();
    void numbers();
    void balance_data();
    void balance();
    void ticked_data();
    void ticked();
    void link_data();
    void link();
};

void TestStoredValues::numbers_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("value");

    // What the file reader hands back for a key the file lacks; every reader treats it like
    // unreadable text and gives its default.
    const QString missing = clsINI::NotFound();
    const QString kor = QStringLiteral("Kor");
    const QString flag = QStringLiteral("show flag");
    const QString left = QStringLiteral("Left");
    const QString top = QStringLiteral("Top");
    const QString language = QStringLiteral("Language");
    const QString alt = QStringLiteral("Alt");

    // Kor keeps whole numbers up to 999, its scroll bar's end; 1000, a negative, a fraction, text
    // and empty all give the default 5. Blanks are trimmed and a leading zero is read as decimal:
    // "07" gives 7.
    QTest::newRow("Kor as written") << kor << QStringLiteral("5") << 5;
    QTest::newRow("Kor with a leading zero") << kor << QStringLiteral("07") << 7;
    QTest::newRow("Kor at its scroll bar's end") << kor << QStringLiteral("999") << 999;
    QTest::newRow("Kor past its scroll bar") << kor << QStringLiteral("1000") << 5;
    QTest::newRow("Kor past 16 bits") << kor << QStringLiteral("99999") << 5;
    QTest::newRow("Kor negative") << kor << QStringLiteral("-3") << 5;
    QTest::newRow("Kor not a number") << kor << QStringLiteral("abc") << 5;
    QTest::newRow("Kor with a fraction") << kor << QStringLiteral("7.5") << 5;
    QTest::newRow("Kor empty") << kor << QString() << 5;
    QTest::newRow("Kor missing") << kor << missing << 5;
    QTest::newRow("Kor with blanks") << kor << QStringLiteral(" 12 ") << 12;

    // The flag keeps 0, 1 and 2, 2 being the greyed state; any other number or text gives 1.
    QTest::newRow("flag ticked") << flag << QStringLiteral("1") << 1;
    QTest::newRow("flag unticked") << flag << QStringLiteral("0") << 0;
    QTest::newRow("flag greyed") << flag << QStringLiteral("2") << 2;
    QTest::newRow("flag too big") << flag << QStringLiteral("7") << 1;
    QTest::newRow("flag negative") << flag << QStringLiteral("-1") << 1;
    QTest::newRow("flag text") << flag << QStringLiteral("yes") << 1;
    QTest::newRow("flag missing") << flag << missing << 1;

    // Window positions take a decimal comma or point and round to the nearest whole: "6030,6"
    // gives 6031, "6030.4" gives 6030 and "-30,5" gives -31, away from zero. A value past 32 bits
    // or with trailing text gives the default, 6030 for Left and -30 for Top.
    QTest::newRow("Left as written") << left << QStringLiteral("6030") << 6030;
    QTest::newRow("Left empty") << left << QString() << 6030;
    QTest::newRow("Left not a number") << left << QStringLiteral("left") << 6030;
    QTest::newRow("Left with a decimal comma") << left << QStringLiteral("6030,6") << 6031;
    QTest::newRow("Left with a decimal point") << left << QStringLiteral("6030.4") << 6030;
    QTest::newRow("Left past 32 bits") << left << QStringLiteral("99999999999") << 6030;
    QTest::newRow("Top above the screen") << top << QStringLiteral("-30") << -30;
    QTest::newRow("Top negative fraction") << top << QStringLiteral("-30,5") << -31;
    QTest::newRow("Top missing") << top << missing << -30;
    QTest::newRow("Top half a number") << top << QStringLiteral("12px") << -30;

    // Language keeps any number that fits, even 2, which names neither language; text, or 65537
    // past 16 bits, gives 1.
    QTest::newRow("Language Russian") << language << QStringLiteral("1") << 1;
    QTest::newRow("Language English") << language << QStringLiteral("0") << 0;
    QTest::newRow("Language 2 stays 2") << language << QStringLiteral("2") << 2;
    QTest::newRow("Language not a number") << language << QStringLiteral("ru") << 1;
    QTest::newRow("Language past 16 bits") << language << QStringLiteral("65537") << 1;

    // Alt also keeps unknown numbers; 40000 is past the signed 16-bit top of 32767 and gives the
    // default 1, as text and a missing key do.
    QTest::newRow("Alt hot keys") << alt << QStringLiteral("2") << 2;
    QTest::newRow("Alt unknown number stays") << alt << QStringLiteral("7") << 7;
    QTest::newRow("Alt not a number") << alt << QStringLiteral("x") << 1;
    QTest::newRow("Alt past 16 bits") << alt << QStringLiteral("40000") << 1;
    QTest::newRow("Alt missing") << alt << missing << 1;
}

void TestStoredValues::numbers()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(int, value);

    using Reader = int (*)(const QString &);
    // Maps each key name used in the rows to its reader; all six take the stored text and return
    // an int.
    const std::pair<const char *, Reader> readers[] = {
        {"Kor", Settings::correction},        {"show flag", Settings::showFlag},
        {"Left", Settings::windowLeft},       {"Top", Settings::windowTop},
        {"Language", Settings::language},     {"Alt", Settings::altMode},
    };
    // Stays empty when the row's key matches no entry, so a misspelt key fails at QVERIFY instead
    // of passing unchecked.
    std::optional<int> read;
    for (const auto &[name, reader] : readers)
        if (key == QLatin1String(name))
            read = reader(stored);
    QVERIFY(read);
    QCOMPARE(*read, value);
}

// Both readers return text. Kopecks always come back as two digits, "5" as "05", and anything
// outside 0 to 99 as "00". Roubles lose leading zeros, "007" as "7", but keep a minus even on
// "-0", so a balance below zero by less than a rouble stays negative. Up to twelve digits are kept
// with either sign; thirteen digits, a fraction, text, empty and missing give "100".
void TestStoredValues::balance_data()
{
    QTest::addColumn<QString>("ostR");
    QTest::addColumn<QString>("ostK");
    QTest::addColumn<QString>("roubles");
    QTest::addColumn<QString>("kopecks");

    const QString missing = clsINI::NotFound();
    QTest::newRow("defaults") << QStringLiteral("100") << QStringLiteral("0")
                              << QStringLiteral("100") << QStringLiteral("00");
    QTest::newRow("as the program writes them") << QStringLiteral("95") << QStringLiteral("05")
                                                 << QStringLiteral("95") << QStringLiteral("05");
    QTest::newRow("below zero under a rouble") << QStringLiteral("-0") << QStringLiteral("30")
                                               << QStringLiteral("-0") << QStringLiteral("30");
    QTest::newRow("below zero") << QStringLiteral("-12") << QStringLiteral("70")
                                << QStringLiteral("-12") << QStringLiteral("70");
    QTest::newRow("more than the field types") << QStringLiteral("123456") << QStringLiteral("99")
                                               << QStringLiteral("123456") << QStringLiteral("99");
    QTest::newRow("leading zeros") << QStringLiteral("007") << QStringLiteral("5")
                                   << QStringLiteral("7") << QStringLiteral("05");
    QTest::newRow("missing") << missing << missing << QStringLiteral("100") << QStringLiteral("00");
    QTest::newRow("empty") << QString() << QString() << QStringLiteral("100")
                           << QStringLiteral("00");
    QTest::newRow("not numbers") << QStringLiteral("lots") << QStringLiteral("some")
                                 << QStringLiteral("100") << QStringLiteral("00");
    QTest::newRow("kopecks out of range") << QStringLiteral("5") << QStringLiteral("100")
                                          << QStringLiteral("5") << QStringLiteral("00");
    QTest::newRow("negative kopecks") << QStringLiteral("5") << QStringLiteral("-5")
                                      << QStringLiteral("5") << QStringLiteral("00");
    QTest::newRow("roubles with a fraction") << QStringLiteral("5,50") << QStringLiteral("00")
                                             << QStringLiteral("100") << QStringLiteral("00");
    QTest::newRow("roubles beyond nine digits") << QStringLiteral("-1000000001")
                                                << QStringLiteral("45") << QStringLiteral("-1000000001")
                                                << QStringLiteral("45");
    QTest::newRow("roubles at twelve digits") << QStringLiteral("-999999999999")
                                              << QStringLiteral("99") << QStringLiteral("-999999999999")
                                              << QStringLiteral("99");
    QTest::newRow("roubles beyond twelve digits") << QStringLiteral("1000000000000")
                                                  << QStringLiteral("00") << QStringLiteral("100")
                                                  << QStringLiteral("00");
}

void TestStoredValues::balance()
{
    QFETCH(QString, ostR);
    QFETCH(QString, ostK);
    QFETCH(QString, roubles);
    QFETCH(QString, kopecks);
    // The two halves are read apart: out-of-range kopecks give "00" while roubles of "5" are kept,
    // and bad roubles give "100" beside valid kopecks.
    QCOMPARE(Settings::balanceRoubles(ostR), roubles);
    QCOMPARE(Settings::balanceKopecks(ostK), kopecks);
}

// Only the number 1 counts as ticked, with or without a leading zero; 2, which the flag reader
// keeps as greyed, is not ticked here.
void TestStoredValues::ticked_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("isTicked");

    QTest::newRow("1") << QStringLiteral("1") << true;
    QTest::newRow("01") << QStringLiteral("01") << true;
    QTest::newRow("0") << QStringLiteral("0") << false;
    QTest::newRow("2") << QStringLiteral("2") << false;
    QTest::newRow("text") << QStringLiteral("yes") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("missing") << clsINI::NotFound() << false;
}

void TestStoredValues::ticked()
{
    QFETCH(QString, stored);
    QFETCH(bool, isTicked);
    QCOMPARE(Settings::ticked(stored), isTicked);
}

// The link name is the stored text with blanks trimmed; an absent or empty key gives an empty
// name.
void TestStoredValues::link_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("link");

    QTest::newRow("absent") << clsINI::NotFound() << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("modem") << QStringLiteral("ppp0") << QStringLiteral("ppp0");
    QTest::newRow("blanks around") << QStringLiteral(" wwan0 ") << QStringLiteral("wwan0");
}

void TestStoredValues::link()
{
    QFETCH(QString, stored);
    QFETCH(QString, link);
    QCOMPARE(Settings::link(stored), link);
}

// No widgets are needed, so the test runs on a QCoreApplication.
QTEST_GUILESS_MAIN(TestStoredValues)
#include "TestStoredValues.moc"
