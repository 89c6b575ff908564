#include "values/Amounts.h"

#include "values/Digits.h"

namespace {

// More digits than any range holds: such a number is out of range however
// many it has, and is never computed, so it cannot wrap.
constexpr qsizetype kMostDigits = 12;

int digitValue(QChar c)
{
    return c.unicode() - u'0';
}

Amounts::Reading outOfRange()
{
    return {Amounts::Verdict::OutOfRange, 0};
}

// An optional minus, digits, and with `fraction` a comma or a point with
// more digits: at least one digit in all. The value is in hundredths with a
// fraction (a third decimal rounds, half up, as Digits::amount() does), else
// whole.
Amounts::Reading read(QStringView text, Amounts::Range range, bool fraction)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return {};
    qsizetype i = 0;
    const bool negative = t.at(i) == u'-';
    if (negative)
        ++i;
    qint64 whole = 0;
    qsizetype significant = 0;
    qsizetype digits = 0;
    for (; i < t.size() && Digits::isDigit(t.at(i)); ++i, ++digits) {
        if (significant == 0 && t.at(i) == u'0')
            continue;
        if (++significant <= kMostDigits)
            whole = whole * 10 + digitValue(t.at(i));
    }
    qint64 hundredths = 0;
    if (fraction && i < t.size() && (t.at(i) == u',' || t.at(i) == u'.')) {
        qsizetype decimals = 0;
        for (++i; i < t.size() && Digits::isDigit(t.at(i)); ++i, ++digits, ++decimals) {
            if (decimals < 2)
                hundredths += digitValue(t.at(i)) * (decimals == 0 ? 10 : 1);
            else if (decimals == 2 && digitValue(t.at(i)) >= 5)
                ++hundredths;
        }
    }
    if (i != t.size() || digits == 0)
        return {Amounts::Verdict::NotANumber, 0};
    if (significant > kMostDigits)
        return outOfRange();
    const qint64 magnitude = fraction ? whole * 100 + hundredths : whole;
    const qint64 value = negative ? -magnitude : magnitude;
    if (value < range.least || value > range.most)
        return outOfRange();
    return {Amounts::Verdict::Taken, value};
}

} // namespace

namespace Amounts {

Reading megabytes(QStringView text)
{
    return read(text, kMegabytes, false);
}

Reading money(QStringView text, Range range)
{
    return read(text, range, true);
}

} // namespace Amounts
