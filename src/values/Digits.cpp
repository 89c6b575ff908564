/*
 * Reads and writes decimal text digit by digit, over ASCII digits only. Two readers, wholeNumber()
 * and amount(), take the whole text or return nothing, while leadingNumber() takes whatever number
 * a text starts with. Two writers, twoDigits() and padded(), add leading zeros. Digit caps and
 * saturation keep every accumulated value inside 64 bits.
 */
#include "values/Digits.h"

#include <algorithm>

namespace {

// Enough digits for any amount or field, few enough that kopecks never overflow.
constexpr qsizetype kMaxDigits = 15;

// Far above every field's range, far below overflow.
constexpr qint64 kSaturation = 999'999'999'999LL;

int digitValue(QChar c)
{
    return c.unicode() - u'0';
}

} // namespace

namespace Digits {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isWholeNumber(QStringView text, bool minusAllowed)
{
    // An empty text, or a lone minus, holds no digit and fails.
    const qsizetype first = minusAllowed && text.startsWith(u'-') ? 1 : 0;
    if (first == text.size())
        return false;
    return std::all_of(text.begin() + first, text.end(), isDigit);
}

std::optional<qint64> wholeNumber(QStringView text, bool allowFraction)
{
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    const bool negative = i < t.size() && t.at(i) == u'-';
    if (negative)
        ++i;
    qint64 value = 0;
    const qsizetype first = i;
    for (; i < t.size() && isDigit(t.at(i)); ++i) {
        // Refusing the sixteenth digit keeps the value below 10^15.
        if (i - first == kMaxDigits)
            return std::nullopt;
        value = value * 10 + digitValue(t.at(i));
    }
    if (i == first)
        return std::nullopt;
    if (allowFraction && i < t.size() && (t.at(i) == u',' || t.at(i) == u'.')) {
        const qsizetype fraction = ++i;
        while (i < t.size() && isDigit(t.at(i)))
            ++i;
        if (i == fraction)
            return std::nullopt;
        // Only the first decimal rounds, and it rounds the magnitude before the sign is applied,
        // so "-2,5" gives -3 and "2,49" gives 2.
        if (t.at(fraction) >= u'5')
            ++value;
    }
    if (i != t.size())
        return std::nullopt;
    return negative ? -value : value;
}

qint64 leadingNumber(QStringView text)
{
    qsizetype i = 0;
    // Only spaces are skipped here, not other blanks; a "+" is read and then ignored.
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    qint64 value = 0;
    // Clamping at each step keeps value * 10 far below overflow, so a long run of digits stops at
    // kSaturation.
    for (; i < text.size() && isDigit(text.at(i)); ++i)
        value = std::min(kSaturation, value * 10 + digitValue(text.at(i)));
    return negative ? -value : value;
}

std::optional<qint64> amount(QStringView text)
{
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    const bool negative = i < t.size() && t.at(i) == u'-';
    if (negative)
        ++i;

    qint64 roubles = 0;
    qsizetype wholeDigits = 0;
    for (; i < t.size() && isDigit(t.at(i)); ++i, ++wholeDigits) {
        if (wholeDigits == kMaxDigits)
            return std::nullopt;
        roubles = roubles * 10 + digitValue(t.at(i));
    }

    qint64 kopecks = 0;
    qsizetype fractionDigits = 0;
    if (i < t.size() && (t.at(i) == u',' || t.at(i) == u'.')) {
        ++i;
        bool roundUp = false;
        for (; i < t.size() && isDigit(t.at(i)); ++i, ++fractionDigits) {
            if (fractionDigits < 2)
                kopecks = kopecks * 10 + digitValue(t.at(i));
            else if (fractionDigits == 2)
                roundUp = digitValue(t.at(i)) >= 5;
        }
        // A single decimal means tenths: "1.5" is 1 rouble 50 kopecks, 150.
        if (fractionDigits == 1)
            kopecks *= 10;
        // A third decimal of 5 or more adds a kopeck; later decimals are consumed but ignored.
        // "1,999" gives 99 + 1 kopecks, 200 in all.
        if (roundUp)
            ++kopecks;
    }
    // At least one digit must stand on either side of the separator, so "-" and "," alone fail
    // while ",05" gives 5.
    if (i != t.size() || wholeDigits + fractionDigits == 0)
        return std::nullopt;

    const qint64 total = roubles * 100 + kopecks;
    return negative ? -total : total;
}

QString twoDigits(qint64 value)
{
    return padded(value % 100, 2);
}

QString padded(qint64 value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

} // namespace Digits
