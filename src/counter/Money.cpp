/*
 * Converts money between text and whole kopecks, and works out what a connection has cost.
 * readAmount parses typed text into kopecks, and moneyText and balanceText format kopecks with the
 * locale's decimal separator. money joins these: the hourly tariff and the elapsed seconds give
 * the cost, which is taken off the stored balance. storeBalance splits a typed amount into rouble
 * and kopeck fields.
 */
#include "counter/Money.h"

#include <QLocale>

namespace {

// The kopecks of a non-negative amount as two digits.
QString twoDigits(qint64 magnitude)
{
    return QStringLiteral("%1").arg(qlonglong(magnitude % 100), 2, 10, QLatin1Char('0'));
}

// Kopecks as two digits after the locale's separator.
QString fraction(qint64 magnitude)
{
    return QLocale().decimalPoint() + twoDigits(magnitude);
}

qint64 magnitude(qint64 kopecks)
{
    return kopecks < 0 ? -kopecks : kopecks;
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Enough digits for any balance, few enough that kopecks never overflow.
constexpr qsizetype kMaxRoubleDigits = 15;

} // namespace

namespace Counter {

std::optional<qint64> readAmount(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    // A minus sign is accepted only as the first character after trimming.
    const bool negative = i < t.size() && t.at(i) == u'-';
    if (negative)
        ++i;

    qint64 roubles = 0;
    qsizetype wholeDigits = 0;
    for (; i < t.size() && isDigit(t.at(i)); ++i, ++wholeDigits)
        roubles = roubles * 10 + (t.at(i).unicode() - u'0');
    if (wholeDigits > kMaxRoubleDigits)
        return std::nullopt;

    qint64 kopecks = 0;
    qsizetype fractionDigits = 0;
    if (i < t.size() && (t.at(i) == u',' || t.at(i) == u'.')) {
        ++i;
        bool roundUp = false;
        for (; i < t.size() && isDigit(t.at(i));
             ++i, ++fractionDigits) {
            const int digit = t.at(i).unicode() - u'0';
            // Only two fraction digits are kept, and the third decides the rounding. So "1.235"
            // gives 124 kopecks and "1.2349" gives 123.
            if (fractionDigits < 2)
                kopecks = kopecks * 10 + digit;
            else if (fractionDigits == 2)
                roundUp = digit >= 5;
        }
        // A single fraction digit is tenths: "5,5" gives 550 kopecks.
        if (fractionDigits == 1)
            kopecks *= 10;
        if (roundUp)
            ++kopecks;
    }
    // Any trailing text rejects the whole amount, and so does a bare "-" or ",". "5." is accepted
    // as 500.
    if (i != t.size() || wholeDigits + fractionDigits == 0)
        return std::nullopt;

    const qint64 amount = roubles * 100 + kopecks;
    return negative ? -amount : amount;
}

QString moneyText(qint64 kopecks)
{
    const qint64 m = magnitude(kopecks);
    return (kopecks < 0 ? QStringLiteral("-") : QString()) + QString::number(m / 100) + fraction(m);
}

QString balanceText(qint64 kopecks)
{
    const qint64 m = magnitude(kopecks);
    // Under one rouble the rouble digits are left out, so -50 kopecks gives the sign, the
    // separator and 50, with no zero before them.
    return (kopecks < 0 ? QStringLiteral("-") : QString())
           + (m >= 100 ? QString::number(m / 100) : QString()) + fraction(m);
}

QString joinBalance(const QString &roubles, const QString &kopecks)
{
    return roubles + u',' + kopecks;
}

qint64 tariffKopecks(const QString &roubles, const QString &kopecks)
{
    const QString digits = roubles + kopecks;
    // Digits are joined as written, so "12" and "5" give 125. Any sign or other non-digit, no
    // digits at all, or more than nine digits gives a zero tariff.
    if (digits.isEmpty() || digits.size() > 9)
        return 0;
    for (const QChar c : digits)
        if (!isDigit(c))
            return 0;
    return digits.toLongLong();
}

qint64 costKopecks(qint64 tariffPerHour, qint64 elapsed)
{
    const qint64 perHour = tariffPerHour * elapsed; // the cost in kopecks, times 3600
    // Rounds half away from zero. At 100 kopecks an hour, 18 seconds costs 1 kopeck and 17 seconds
    // costs 0.
    const qint64 rounded = (magnitude(perHour) + 1800) / 3600;
    return perHour < 0 ? -rounded : rounded;
}

MoneyCounters money(const QString &tariffRoubles, const QString &tariffKopecksText,
                    const QString &balanceRoubles, const QString &balanceKopecks, qint64 elapsed)
{
    const qint64 cost = costKopecks(tariffKopecks(tariffRoubles, tariffKopecksText), elapsed);
    const std::optional<qint64> start = readAmount(joinBalance(balanceRoubles, balanceKopecks));
    // An unreadable balance leaves the balance counter empty rather than showing zero.
    return {moneyText(cost), start ? balanceText(*start - cost) : QString()};
}

std::optional<BalanceFields> storeBalance(const QString &caption)
{
    const std::optional<qint64> amount = readAmount(caption);
    if (!amount)
        return std::nullopt;
    const qint64 m = magnitude(*amount);
    // The kopeck field always has two digits, so 1.05 is stored as "1" and "05".
    return BalanceFields{(*amount < 0 ? QStringLiteral("-") : QString()) + QString::number(m / 100),
                         twoDigits(m)};
}

} // namespace Counter
