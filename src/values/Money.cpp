/*
 * Formats kopecks as counter, table and machine text, and costs time at an hourly tariff. The text
 * functions write the sign and the whole roubles from the magnitude, and the kopecks through one
 * shared two-digit fraction.
 */
#include "values/Money.h"

#include "values/Digits.h"

#include <QLocale>

namespace {

qint64 magnitude(qint64 kopecks)
{
    return kopecks < 0 ? -kopecks : kopecks;
}

QString sign(qint64 kopecks)
{
    return kopecks < 0 ? QStringLiteral("-") : QString();
}

// Kopecks as two digits after the locale's separator.
QString fraction(qint64 kopecks)
{
    return QLocale().decimalPoint() + Digits::twoDigits(magnitude(kopecks));
}

} // namespace

namespace Money {

QString moneyText(qint64 kopecks)
{
    return sign(kopecks) + QString::number(magnitude(kopecks) / 100) + fraction(kopecks);
}

QString balanceText(qint64 kopecks)
{
    const qint64 m = magnitude(kopecks);
    // Whole roubles appear only from 100 kopecks up: -30 gives "-,30" in a comma locale.
    return sign(kopecks) + (m >= 100 ? QString::number(m / 100) : QString()) + fraction(kopecks);
}

QString groupedText(qint64 kopecks)
{
    const QLocale locale;
    return (kopecks < 0 ? locale.negativeSign() : QString())
           + locale.toString(magnitude(kopecks) / 100) + fraction(kopecks);
}

QString decimalText(qint64 kopecks)
{
    return sign(kopecks) + QString::number(magnitude(kopecks) / 100) + u'.'
           + Digits::twoDigits(magnitude(kopecks));
}

qint64 costKopecks(qint64 tariffPerHour, qint64 elapsed)
{
    const qint64 perHour = tariffPerHour * elapsed; // the cost in kopecks, times 3600
    // Rounds half a kopeck up in magnitude: 150 kopecks an hour for 90 seconds is 13 500 / 3600,
    // or 3,75, so 4 kopecks.
    const qint64 rounded = (magnitude(perHour) + 1800) / 3600;
    return perHour < 0 ? -rounded : rounded;
}

Charge charge(qint64 tariffPerHour, qint64 startBalance, qint64 elapsed)
{
    const qint64 money = costKopecks(tariffPerHour, elapsed);
    return {money, startBalance - money};
}

} // namespace Money
