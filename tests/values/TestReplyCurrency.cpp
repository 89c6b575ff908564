// The currency an operator's reply names, told apart from the account's
// roubles, as replies at home and abroad word it.
#include "values/ReplyCurrency.h"

#include <QtTest>

class TestReplyCurrency : public QObject
{
    Q_OBJECT

private slots:
    void foreign_data();
    void foreign();
};

void TestReplyCurrency::foreign_data()
{
    QTest::addColumn<QString>("reply");
    // Holds the currency mark as the reply writes it, or an empty QString for roubles or when no
    // currency is named.
    QTest::addColumn<QString>("foreign");

    // Every rouble spelling here, Cyrillic or Latin, word, code or sign, joined to the number or
    // apart from it, gives an empty result.
    QTest::newRow("roubles, Cyrillic") << QStringLiteral("Ваш баланс 137,02 р.") << QString();
    QTest::newRow("roubles written together") << QStringLiteral("Баланс:56,70р.") << QString();
    QTest::newRow("roubles, word") << QStringLiteral("Минус: -5 руб") << QString();
    QTest::newRow("roubles, code") << "Osnovnoy schet 250,00 RUB" << QString();
    QTest::newRow("roubles, Latin r.") << "Balance 123,45 r." << QString();
    QTest::newRow("rouble sign") << QStringLiteral("Баланс 10 ₽") << QString();
    QTest::newRow("no currency") << "Balance 42.17." << QString();
    QTest::newRow("euro code") << "Balance 12.34 EUR" << "EUR";
    // The mark comes back in the reply's own case, so "eur" stays lower case.
    QTest::newRow("euro code, lower case") << "Balance 12.34 eur" << "eur";
    QTest::newRow("euro sign before") << QStringLiteral("Saldo: €7,99") << QStringLiteral("€");
    QTest::newRow("dollar") << "Your balance is $12.50" << "$";
    // The trailing point of "грн." is not part of the returned mark.
    QTest::newRow("hryvnia") << QStringLiteral("Баланс 40,00 грн.") << QStringLiteral("грн");
    QTest::newRow("tenge") << QStringLiteral("Баланс 500 тг") << QStringLiteral("тг");
    // The first currency named decides: EUR before руб gives "EUR", while р. before EUR gives
    // empty.
    QTest::newRow("the first named counts")
        << QStringLiteral("Баланс 12,34 EUR (около 1200 руб.)") << "EUR";
    QTest::newRow("roubles first") << QStringLiteral("Баланс 137,02 р. Роуминг: 1 EUR/МБ")
                                   << QString();
    // Letters inside a longer word are not read as a currency, so "Europe" names no EUR.
    QTest::newRow("a code inside a word is none") << "Welcome to Europe! Balance 5,00" << QString();
    QTest::newRow("a mark inside a word is none")
        << QStringLiteral("Тариф «Сумма» 5,00 р.") << QString();
}

void TestReplyCurrency::foreign()
{
    QFETCH(QString, reply);
    QFETCH(QString, foreign);
    QCOMPARE(ReplyCurrency::foreign(reply), foreign);
}

QTEST_APPLESS_MAIN(TestReplyCurrency)
#include "TestReplyCurrency.moc"
