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
    QTest::addColumn<std::optional<qint64>>("kopecks");

    QTest::newRow("comma") << "Balance 123,45 r." << some(12345);
    QTest::newRow("point") << "Balance 123.45 r." << some(12345);
    QTest::newRow("one decimal") << "Balance 123.4" << some(12340);
    QTest::newRow("zero roubles") << "Balance 0,05" << some(5);
    QTest::newRow("Cyrillic, currency after")
        << QStringLiteral("Ваш баланс 123.45 р.") << some(12345);
    QTest::newRow("currency written together") << QStringLiteral("Баланс:56,70р.") << some(5670);
    QTest::newRow("currency code after") << "Osnovnoy schet 250,00 RUB" << some(25000);
    QTest::newRow("dollar before") << "Your balance is $12.50" << some(1250);
    QTest::newRow("euro before, no space") << QStringLiteral("Saldo: €7,99") << some(799);
    QTest::newRow("euro after") << QStringLiteral("Saldo 7,99 €") << some(799);
    QTest::newRow("ends a sentence") << "Balance is 42.17." << some(4217);
    QTest::newRow("whole number only") << "Balance 7 r." << some(700);
    QTest::newRow("whole number, point ends the sentence") << "Balance 7." << some(700);
    QTest::newRow("whole number, comma after it") << "Balance 15, bonus 3" << some(1500);
    QTest::newRow("minus") << "Balance -12,30 r." << some(-1230);
    QTest::newRow("minus sign U+2212") << QStringLiteral("Баланс −12,30 р.") << some(-1230);
    QTest::newRow("minus, whole") << QStringLiteral("Минус: -5 руб") << some(-500);
    QTest::newRow("minus apart from the number") << "Balance - 12,30" << some(1230);
    QTest::newRow("dash of a range") << "Tarif 5-10,50" << some(1050);
    QTest::newRow("decimal preferred over an earlier whole number")
        << "Tarif 5: balans 12,30 r." << some(1230);
    QTest::newRow("first of two decimals") << "Balance 12,30 r., bonus 5,00 r." << some(1230);
    QTest::newRow("first of two whole numbers") << "Balance 12 r., bonus 5 r." << some(1200);
    QTest::newRow("request echoed before the reply") << "*100# Balance 80 r." << some(8000);
    QTest::newRow("code named in the reply") << "Balance 3,00. Top up: *102*1#" << some(300);
    QTest::newRow("number inside a word") << "SIM1 balance 9" << some(900);
    QTest::newRow("date after the balance") << QStringLiteral("Баланс 120 р. до 31.12.2024")
                                            << some(12000);
    QTest::newRow("date before a whole balance")
        << QStringLiteral("На 01.06.2024 баланс 120 р.") << some(12000);
    QTest::newRow("three decimals is no money") << "Ostatok 1.500 GB, balans 20" << some(2000);
    QTest::newRow("leading zeros") << "Balance 007,05" << some(705);
    QTest::newRow("fifteen digits") << "Balance 999999999999999,99"
                                    << some(Q_INT64_C(99999999999999999));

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

QTEST_GUILESS_MAIN(TestUssdAmount)
#include "TestUssdAmount.moc"
