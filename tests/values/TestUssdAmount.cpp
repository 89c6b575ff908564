// The balance read from an operator's USSD reply, as operators word it.
#include "../support/OptionalAmount.h"
#include "values/UssdAmount.h"

#include <QtTest>

class TestUssdAmount : public QObject
{
    Q_OBJECT

private slots:
    void kopecks_data();
    void kopecks();
};

void TestUssdAmount::kopecks_data()
{
    QTest::addColumn<QString>("reply");
    // some(n) is an amount in kopecks; kNone marks a reply where no balance can be read. Both come
    // from the support header.
    QTest::addColumn<std::optional<qint64>>("kopecks");

    // A comma or a point can be the decimal mark. One decimal digit is scaled, so 123.4 gives
    // 12340, and a whole number is multiplied by 100, so 7 gives 700.
    QTest::newRow("comma") << "Balance 123,45 r." << some(12345);
    QTest::newRow("point") << "Balance 123.45 r." << some(12345);
    QTest::newRow("one decimal") << "Balance 123.4" << some(12340);
    QTest::newRow("zero roubles") << "Balance 0,05" << some(5);
    QTest::newRow("Cyrillic, currency after")
        << QStringLiteral("Ваш баланс 123.45 р.") << some(12345);
    QTest::newRow("currency written together") << QStringLiteral("Баланс:56,70р.") << some(5670);
    QTest::newRow("currency code after") << "Osnovnoy schet 250,00 RUB" << some(25000);
    // A currency mark before or after the number, spaced or joined, does not change the amount.
    QTest::newRow("dollar before") << "Your balance is $12.50" << some(1250);
    QTest::newRow("euro before, no space") << QStringLiteral("Saldo: €7,99") << some(799);
    QTest::newRow("euro after") << QStringLiteral("Saldo 7,99 €") << some(799);
    // A point that ends a sentence is not a decimal mark: "42.17." gives 4217 and "7." gives 700.
    // A comma followed by a blank ends the number, so "15," gives 1500.
    QTest::newRow("ends a sentence") << "Balance is 42.17." << some(4217);
    QTest::newRow("whole number only") << "Balance 7 r." << some(700);
    QTest::newRow("whole number, point ends the sentence") << "Balance 7." << some(700);
    QTest::newRow("whole number, comma after it") << "Balance 15, bonus 3" << some(1500);
    // A minus directly before the digits, ASCII or U+2212, makes the amount negative. A minus set
    // apart by a space is ignored, and in "5-10,50" the dash is not a sign, so the amount is 1050.
    QTest::newRow("minus") << "Balance -12,30 r." << some(-1230);
    QTest::newRow("minus sign U+2212") << QStringLiteral("Баланс −12,30 р.") << some(-1230);
    QTest::newRow("minus, whole") << QStringLiteral("Минус: -5 руб") << some(-500);
    QTest::newRow("minus apart from the number") << "Balance - 12,30" << some(1230);
    QTest::newRow("dash of a range") << "Tarif 5-10,50" << some(1050);
    // A decimal amount wins over an earlier whole number; between two of the same kind, the first
    // wins.
    QTest::newRow("decimal preferred over an earlier whole number")
        << "Tarif 5: balans 12,30 r." << some(1230);
    QTest::newRow("first of two decimals") << "Balance 12,30 r., bonus 5,00 r." << some(1230);
    QTest::newRow("first of two whole numbers") << "Balance 12 r., bonus 5 r." << some(1200);
    // Numbers in request codes such as *100# or *102*1#, digits inside a word such as SIM1, and
    // dates are all passed over.
    QTest::newRow("request echoed before the reply") << "*100# Balance 80 r." << some(8000);
    QTest::newRow("code named in the reply") << "Balance 3,00. Top up: *102*1#" << some(300);
    QTest::newRow("number inside a word") << "SIM1 balance 9" << some(900);
    QTest::newRow("date after the balance") << QStringLiteral("Баланс 120 р. до 31.12.2024")
                                            << some(12000);
    QTest::newRow("date before a whole balance")
        << QStringLiteral("На 01.06.2024 баланс 120 р.") << some(12000);
    // Three digits after the mark are not money, so "1.500" is skipped and 20 is read.
    QTest::newRow("three decimals is no money") << "Ostatok 1.500 GB, balans 20" << some(2000);
    QTest::newRow("leading zeros") << "Balance 007,05" << some(705);
    // Fifteen whole digits plus two decimals still fit. Sixteen whole digits, or a 26-digit
    // number, give kNone, and such a number standing before a real amount is skipped in favour of
    // 5,50.
    QTest::newRow("fifteen digits") << "Balance 999999999999999,99"
                                    << some(Q_INT64_C(99999999999999999));

    // Thousands grouped: the last mark before one or two digits is the
    // decimal one, the others group by threes.
    QTest::newRow("comma groups, point decimal") << "Balance 1,234.56" << some(123456);
    // The last mark before one or two digits is the decimal one: in "1.234,56" the comma is
    // decimal, giving 123456.
    QTest::newRow("point groups, comma decimal") << "Balance 1.234,56 r." << some(123456);
    QTest::newRow("millions, comma groups") << "Balance 12,345,678.90" << some(1234567890);
    QTest::newRow("millions, point groups, one decimal") << "Saldo 1.234.567,8"
                                                         << some(123456780);
    QTest::newRow("grouped, minus") << "Balance -1,234.50" << some(-123450);
    // No-break and narrow no-break spaces group thousands. Before four digits they separate two
    // numbers instead, as an ordinary space always does: "5 100,00" gives 10000.
    QTest::newRow("no-break space groups, as the Russian locale writes")
        << QStringLiteral("Баланс 1\u00a0234,56 р.") << some(123456);
    QTest::newRow("narrow no-break space groups a whole number")
        << QStringLiteral("Баланс 1\u202f234\u202f567 р.") << some(123456700);
    QTest::newRow("no-break space before four digits separates")
        << QStringLiteral("Tarif 5\u00a01234,50") << some(123450);
    QTest::newRow("ordinary space separates") << "Tarif 5 100,00" << some(10000);
    // "1,234" can be thousands or thousandths, so it gives kNone, as do groups of two or four
    // digits and a grouping that reuses the decimal mark.
    QTest::newRow("lone comma and three digits: thousands or thousandths")
        << "Balance 1,234 r." << kNone;
    QTest::newRow("commas alone group no money") << "Balance 1,234,567" << kNone;
    QTest::newRow("grouping with the decimal mark") << "Balance 1.234.56" << kNone;
    QTest::newRow("group of two") << "Balance 12,34.56" << kNone;
    QTest::newRow("first group of four") << "Balance 1234,567.89" << kNone;
    QTest::newRow("grouped, three decimals") << "Ostatok 1,234.567 MB" << kNone;
    QTest::newRow("grouped number after a date")
        << QStringLiteral("На 01.06.2024 баланс 1.234,50 р.") << some(123450);

    // Read as the box shows it: characters no one sees are not there.
    QTest::newRow("zero-width space inside") << QStringLiteral("Balance 1\u200b2.50")
                                             << some(1250);
    QTest::newRow("zero-width joiner and non-joiner")
        << QStringLiteral("Balance 1\u200d2\u200c3,45") << some(12345);
    QTest::newRow("word joiner beside the mark") << QStringLiteral("Balance 12\u2060,\u206050")
                                                 << some(1250);
    QTest::newRow("soft hyphen inside") << QStringLiteral("Balance 12\u00ad34,00") << some(123400);
    QTest::newRow("byte order mark before") << QStringLiteral("\ufeffBalance 7,10") << some(710);
    QTest::newRow("zero-width space between minus and digits")
        << QStringLiteral("Balance -\u200b12,30") << some(-1230);
    // Once the zero-width spaces are gone, "3.75" is a decimal and wins over the earlier 5, giving
    // 375.
    QTest::newRow("zero-width space hides a decimal")
        << QStringLiteral("Tarif 5: balance 3\u200b.\u200b75") << some(375);
    QTest::newRow("tag character outside the basic plane")
        << QStringLiteral("Balance 1") + QString::fromUcs4(U"\U000E0020") + QStringLiteral("2.50")
        << some(1250);
    QTest::newRow("zero-width space makes a code a word")
        << QStringLiteral("SIM\u200b1 balance 9") << some(900);
    // Directional marks that change nothing in the shown order are ignored.
    QTest::newRow("left-to-right mark, nothing right to left")
        << QStringLiteral("Balance\u200e 12.50\u200e") << some(1250);
    QTest::newRow("left-to-right override and isolate")
        << QStringLiteral("\u202dBalance \u206612,50\u2069\u202c") << some(1250);
    QTest::newRow("right-to-left letters shown beside the digits")
        << QStringLiteral("\u05d9\u05ea\u05e8\u05d4 12.50") << some(1250);
    // Where a right-to-left override, isolate or mark would change the shown order of digits,
    // decimal mark or minus, the reply gives kNone; so does the Arabic number sign.
    QTest::newRow("right-to-left override turns the digits round")
        << QStringLiteral("Balance \u202e05.21") << kNone;
    QTest::newRow("right-to-left override closed after the digits")
        << QStringLiteral("Balance \u202e05.21\u202c r.") << kNone;
    QTest::newRow("right-to-left mark moves the decimal mark")
        << QStringLiteral("Balance 12\u200f.50") << kNone;
    QTest::newRow("right-to-left isolate puts the minus after the digits")
        << QStringLiteral("Balance \u2067-12,50\u2069") << kNone;
    QTest::newRow("left-to-right mark in right-to-left text")
        << QStringLiteral("\u05d9\u05ea\u05e8\u05d4 12\u200e.50") << kNone;
    QTest::newRow("Arabic number sign") << QStringLiteral("Balance \u060012.50") << kNone;

    // A reply with no number, an empty reply, only a code, or only a date gives kNone.
    QTest::newRow("no number") << QStringLiteral("Услуга недоступна") << kNone;
    QTest::newRow("empty") << "" << kNone;
    QTest::newRow("only the code") << "*100#" << kNone;
    QTest::newRow("only a date") << "Valid till 31.12.2024" << kNone;
    QTest::newRow("huge whole number") << "Balance 99999999999999999999999999" << kNone;
    QTest::newRow("huge decimal") << "Balance 1234567890123456,00" << kNone;
    QTest::newRow("huge before a real amount")
        << "Ref 99999999999999999999999999 balance 5,50" << some(550);
}

void TestUssdAmount::kopecks()
{
    QFETCH(QString, reply);
    QFETCH(std::optional<qint64>, kopecks);
    QCOMPARE(ussdAmount::kopecks(reply), kopecks);
}

// Creates a QCoreApplication before the rows run.
QTEST_GUILESS_MAIN(TestUssdAmount)
#include "TestUssdAmount.moc"
