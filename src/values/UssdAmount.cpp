#include "values/UssdAmount.h"

#include "values/Digits.h"

namespace {

bool isSeparator(QChar c)
{
    return c == u',' || c == u'.';
}

bool isMinus(QChar c)
{
    return c == u'-' || c == u'\u2212';
}

// A letter or a USSD code's mark beside digits makes them part of a word or
// a code ("*100#", "4G", "SIM1"); a letter after them is a currency ("50р").
bool joinsBefore(QChar c)
{
    return c.isLetter() || c == u'*' || c == u'#';
}

bool joinsAfter(QChar c)
{
    return c == u'*' || c == u'#';
}

} // namespace

namespace ussdAmount {

std::optional<qint64> kopecks(const QString &reply)
{
    const QStringView text(reply);
    const qsizetype n = text.size();
    const auto charAt = [&](qsizetype i) { return i >= 0 && i < n ? text.at(i) : QChar(); };
    const auto skipDigits = [&](qsizetype i) {
        while (i < n && Digits::isDigit(text.at(i)))
            ++i;
        return i;
    };

    std::optional<qint64> firstWhole;
    qsizetype i = 0;
    while (i < n) {
        if (!Digits::isDigit(text.at(i))) {
            ++i;
            continue;
        }
        // One figure: groups of digits joined by single commas or points.
        const qsizetype begin = i;
        i = skipDigits(i);
        int groups = 1;
        qsizetype lastGroup = begin;
        while (isSeparator(charAt(i)) && Digits::isDigit(charAt(i + 1))) {
            ++groups;
            lastGroup = i + 1;
            i = skipDigits(i + 1);
        }
        const qsizetype end = i;
        if (joinsBefore(charAt(begin - 1)) || joinsAfter(charAt(end)))
            continue;
        // Three groups are a date or a version, three decimals a grouped
        // figure or a volume: none of them is money.
        const bool decimal = groups == 2;
        if (groups > 2 || (decimal && end - lastGroup > 2))
            continue;
        std::optional<qint64> value = Digits::amount(text.sliced(begin, end - begin));
        if (!value) // beyond fifteen digits
            continue;
        // "5-10" is a range, not minus ten.
        if (isMinus(charAt(begin - 1)) && !Digits::isDigit(charAt(begin - 2)))
            *value = -*value;
        if (decimal)
            return value;
        if (!firstWhole)
            firstWhole = value;
    }
    return firstWhole;
}

} // namespace ussdAmount
