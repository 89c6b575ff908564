/*
 * Checks the money counters from the tariff and balance texts to the captions shown and back. A
 * tariff is built from the options dialog's rouble and kopeck texts and priced per hour,
 * Money::charge turns it, a start balance and elapsed seconds into money spent and balance left,
 * and moneyText and balanceText write them in the current locale. Digits::amount reads the
 * captions back, and Settings splits them into stored rouble and kopeck texts and joins them
 * again, so formatting, reading and storage must agree. init resets the C library and Qt locales
 * before each test, and the tests that need an installed locale skip themselves without it.
 */
#include "values/Money.h"
#include "values/TariffLine.h"
#include "values/Digits.h"
#include "settings/StoredValues.h"

#include <QtTest>

#include <clocale>

namespace {

// The locales the balance must survive: the C locale and three whose decimal
// separators and digit groupings differ (tools/test.sh generates them).
const char *const kLocales[] = {"C", "en_US.UTF-8", "ru_RU.UTF-8", "de_DE.UTF-8"};

// Switches both the C library and Qt to a locale; false when the system lacks it.
bool useLocale(const QByteArray &name)
{
    // setlocale gives null when the system lacks the locale; Qt is then left as it was and the
    // caller skips the test.
    if (!std::setlocale(LC_ALL, name.constData()))
        return false;
    // Qt gets only the first five characters, language and country such as ru_RU; the name C maps
    // to Qt's own C locale.
    QLocale::setDefault(name == "C" ? QLocale::c() : QLocale(QString::fromLatin1(name.left(5))));
    return true;
}

// The tariff per hour of the tariff fields' texts, as the options dialog
// builds a tariff line from its fields and the strip prices that line.
qint64 tariffPerHour(const QString &roubles, const QString &kopecks)
{
    // Each field is read with leadingNumber, so an empty field counts as 0 and trailing text is
    // ignored.
    const auto figure = [](const QString &text) { return int(Digits::leadingNumber(text)); };
    // Only the last two figures, the tariff's roubles and kopecks, vary here; the first four are
    // always 0.
    return TariffLine::priceKopecks(TariffLine::build(0, 0, 0, 0, figure(roubles), figure(kopecks)));
}

} // namespace

class TestMoney : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();
    void counters_data();
    void counters();
    void balanceFallsByTheMoneyShown();
    void separators_data();
    void separators();
    void storeBalance_data();
    void storeBalance();
    void storeBalanceEveryAmount_data();
    void storeBalanceEveryAmount();
};

void TestMoney::init()
{
    // The counters with a decimal comma, as a Russian desktop shows them.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestMoney::cleanupTestCase()
{
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
}

// Each row holds the tariff's rouble and kopeck texts, the stored balance texts, the seconds
// elapsed and the two captions expected. The money is the hourly tariff times the seconds over
// 3600, rounded to the kopeck: ten seconds at 1670 is 4.64, shown as 0,05, leaving 99,95 of
// 100,00.
void TestMoney::counters_data()
{
    QTest::addColumn<QString>("tarRub");
    QTest::addColumn<QString>("tarKop");
    QTest::addColumn<QString>("ostR");
    QTest::addColumn<QString>("ostK");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<QString>("money");
    QTest::addColumn<QString>("balance");

    const QString r16 = QStringLiteral("16");
    const QString k70 = QStringLiteral("70");
    const QString r100 = QStringLiteral("100");
    const QString k00 = QStringLiteral("00");

    QTest::newRow("nothing counted yet") << r16 << k70 << r100 << k00 << qint64(0)
                                         << QStringLiteral("0,00") << QStringLiteral("100,00");
    QTest::newRow("ten seconds at 16,70") << r16 << k70 << r100 << k00 << qint64(10)
                                          << QStringLiteral("0,05") << QStringLiteral("99,95");
    QTest::newRow("an hour at 16,70")
        << r16 << k70 << r100 << k00 << qint64(3600) << QStringLiteral("16,70")
        << QStringLiteral("83,30");
    QTest::newRow("free tariff") << QStringLiteral("0") << k00 << r100 << k00 << qint64(99999)
                                 << QStringLiteral("0,00") << QStringLiteral("100,00");
    // 18 kopecks an hour for 100 seconds is exactly half a kopeck and rounds up to 1; at 17 it is
    // 0.47 and rounds down to 0.
    QTest::newRow("half a kopeck rounds up")
        << QStringLiteral("0") << QStringLiteral("18") << r100 << k00 << qint64(100)
        << QStringLiteral("0,01") << QStringLiteral("99,99");
    QTest::newRow("under half a kopeck rounds down")
        << QStringLiteral("0") << QStringLiteral("17") << r100 << k00 << qint64(100)
        << QStringLiteral("0,00") << QStringLiteral("100,00");
    // The balance caption drops a zero rouble part: 3 kopecks less 5 shows -,02 and 50 kopecks
    // shows ,50, while the money caption keeps 0,00.
    QTest::newRow("money beyond the balance")
        << r16 << k70 << QStringLiteral("0") << QStringLiteral("03") << qint64(10)
        << QStringLiteral("0,05") << QStringLiteral("-,02");
    QTest::newRow("half a rouble left")
        << r16 << k70 << QStringLiteral("0") << QStringLiteral("50") << qint64(0)
        << QStringLiteral("0,00") << QStringLiteral(",50");
    QTest::newRow("nothing left") << r16 << k70 << QStringLiteral("0") << k00 << qint64(0)
                                  << QStringLiteral("0,00") << QStringLiteral(",00");
    // "-0" with "30" joins to -30 kopecks, the minus covering the kopecks too; "-1" with "70" is
    // -170, and an hour at 1670 takes it to -1840, shown -18,40.
    QTest::newRow("below zero under a rouble")
        << r16 << k70 << QStringLiteral("-0") << QStringLiteral("30") << qint64(0)
        << QStringLiteral("0,00") << QStringLiteral("-,30");
    QTest::newRow("below zero, an hour on")
        << r16 << k70 << QStringLiteral("-1") << k70 << qint64(3600) << QStringLiteral("16,70")
        << QStringLiteral("-18,40");
    // 99 999 kopecks an hour for 100 hours is 9 999 900 kopecks, shown 99999,00 without grouping;
    // 10 000 less that leaves -9 989 900, shown -99899,00.
    QTest::newRow("a hundred hours at 999,99")
        << QStringLiteral("999") << QStringLiteral("99") << r100 << k00 << qint64(360000)
        << QStringLiteral("99999,00") << QStringLiteral("-99899,00");
}

void TestMoney::counters()
{
    QFETCH(QString, tarRub);
    QFETCH(QString, tarKop);
    QFETCH(QString, ostR);
    QFETCH(QString, ostK);
    QFETCH(qint64, elapsed);
    QFETCH(QString, money);
    QFETCH(QString, balance);

    const Money::Charge charge = Money::charge(tariffPerHour(tarRub, tarKop),
                                                   Settings::joinBalance(ostR, ostK), elapsed);
    QCOMPARE(Money::moneyText(charge.money), money);
    QCOMPARE(Money::balanceText(charge.balance), balance);
}

// Whatever the time and tariff, the balance shown is the start balance less
// exactly the money shown, to the kopeck.
void TestMoney::balanceFallsByTheMoneyShown()
{
    // A balance of 1234 kopecks under four tariffs, 18 among them for its fractions of a kopeck,
    // with the time stepped by 7 seconds, checked on the captions read back rather than on the
    // numbers in Charge.
    for (const qint64 tariff : {1670, 2003, 18, 99999}) {
        for (qint64 elapsed = 0; elapsed < 4000; elapsed += 7) {
            const Money::Charge charge = Money::charge(tariff, 1234, elapsed);
            const QString moneyShown = Money::moneyText(charge.money);
            const QString balanceShown = Money::balanceText(charge.balance);
            const std::optional<qint64> money = Digits::amount(moneyShown);
            const std::optional<qint64> balance = Digits::amount(balanceShown);
            QVERIFY(money && balance);
            QVERIFY2(*balance == 1234 - *money,
                     qPrintable(QStringLiteral("%1 s at %2: money %3, balance %4")
                                    .arg(elapsed)
                                    .arg(tariff)
                                    .arg(moneyShown, balanceShown)));
        }
    }
}

void TestMoney::separators_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("money");
    QTest::addColumn<QString>("balance");

    // 123 405 kopecks is written without a thousands separator in any locale, and -30 keeps the
    // bare separator with no zero before it.
    QTest::newRow("C") << QByteArray("C") << QStringLiteral("1234.05") << QStringLiteral("-.30");
    QTest::newRow("en_US") << QByteArray("en_US.UTF-8") << QStringLiteral("1234.05")
                           << QStringLiteral("-.30");
    QTest::newRow("ru_RU") << QByteArray("ru_RU.UTF-8") << QStringLiteral("1234,05")
                           << QStringLiteral("-,30");
    QTest::newRow("de_DE") << QByteArray("de_DE.UTF-8") << QStringLiteral("1234,05")
                           << QStringLiteral("-,30");
}

// The counters use the locale's decimal separator and never group digits.
void TestMoney::separators()
{
    QFETCH(QByteArray, locale);
    QFETCH(QString, money);
    QFETCH(QString, balance);
    if (!useLocale(locale))
        QSKIP(qPrintable(QStringLiteral("locale %1 is not installed (tools/test.sh generates it)")
                             .arg(QLatin1String(locale))));
    QCOMPARE(Money::moneyText(123405), money);
    QCOMPARE(Money::balanceText(-30), balance);
}

void TestMoney::storeBalance_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("roubles");
    QTest::addColumn<QString>("kopecks");

    // Each case pairs an amount with its stored texts. The kopecks are always two digits, and a
    // negative amount puts its minus on the roubles even when they are zero: -30 stores "-0" and
    // "30".
    struct Case
    {
        qint64 amount;
        const char *roubles;
        const char *kopecks;
    };
    const Case cases[] = {
        {9530, "95", "30"},   {5, "0", "05"},   {0, "0", "00"},       {10000, "100", "00"},
        {999999, "9999", "99"}, {-30, "-0", "30"}, {-5, "-0", "05"}, {-170, "-1", "70"},
        {-123456, "-1234", "56"},
    };
    // Every case runs under every locale, each row named after both, such as "ru_RU.UTF-8 -170".
    for (const char *locale : kLocales)
        for (const Case &c : cases)
            QTest::addRow("%s %lld", locale, qlonglong(c.amount))
                << QByteArray(locale) << c.amount << QString::fromLatin1(c.roubles)
                << QString::fromLatin1(c.kopecks);
}

// A counter's caption, in the locale it was shown in, reads back as an
// amount that splits into the stored roubles and kopecks, and those join
// back into the same amount.
void TestMoney::storeBalance()
{
    QFETCH(QByteArray, locale);
    QFETCH(qint64, amount);
    QFETCH(QString, roubles);
    QFETCH(QString, kopecks);
    if (!useLocale(locale))
        QSKIP(qPrintable(QStringLiteral("locale %1 is not installed (tools/test.sh generates it)")
                             .arg(QLatin1String(locale))));

    // Both captions of the same amount are checked, including the money caption of a negative
    // amount.
    for (const QString &caption : {Money::balanceText(amount), Money::moneyText(amount)}) {
        const std::optional<qint64> read = Digits::amount(caption);
        QVERIFY2(read, qPrintable(caption));
        const Settings::BalanceKeys keys = Settings::splitBalance(*read);
        QCOMPARE(keys.roubles, roubles);
        QCOMPARE(keys.kopecks, kopecks);
        QCOMPARE(Settings::joinBalance(keys.roubles, keys.kopecks), amount);
        // Stored again while nothing changed, it writes the same texts.
        const Settings::BalanceKeys again =
            Settings::splitBalance(Settings::joinBalance(keys.roubles, keys.kopecks));
        QCOMPARE(again.roubles, roubles);
        QCOMPARE(again.kopecks, kopecks);
    }
}

void TestMoney::storeBalanceEveryAmount_data()
{
    QTest::addColumn<QByteArray>("locale");
    for (const char *locale : kLocales)
        QTest::newRow(locale) << QByteArray(locale);
}

// Every kopeck count with a spread of roubles, on both sides of zero, reads
// back unchanged through the counter, the stored roubles and kopecks and
// their join.
void TestMoney::storeBalanceEveryAmount()
{
    QFETCH(QByteArray, locale);
    if (!useLocale(locale))
        QSKIP(qPrintable(QStringLiteral("locale %1 is not installed (tools/test.sh generates it)")
                             .arg(QLatin1String(locale))));
    // Ten rouble figures times a hundred kopeck counts, each with both signs, give 2000 amounts
    // per locale; zero gives the same amount twice.
    for (const qint64 roubles : {0, 1, 9, 10, 99, 100, 999, 1000, 9999, 123456}) {
        for (qint64 kop = 0; kop < 100; ++kop) {
            for (const qint64 amount : {roubles * 100 + kop, -(roubles * 100 + kop)}) {
                const std::optional<qint64> read = Digits::amount(Money::balanceText(amount));
                // Comparing optionals fails both when the caption does not read and when it reads
                // as another amount.
                QCOMPARE(read, std::optional<qint64>(amount));
                const Settings::BalanceKeys keys = Settings::splitBalance(*read);
                // The stored kopecks are always two characters, so 5 kopecks is "05", never "5".
                QCOMPARE(keys.kopecks.size(), 2);
                QCOMPARE(Settings::joinBalance(keys.roubles, keys.kopecks), amount);
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestMoney)
#include "TestMoney.moc"
