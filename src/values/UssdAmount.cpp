#include "values/UssdAmount.h"

#include "values/Digits.h"

#include <QList>
#include <QVarLengthArray>

namespace {

bool isDecimalMark(QChar c)
{
    return c == u',' || c == u'.';
}

// The spaces the Russian locale groups thousands with ("1 234,56"): a
// no-break, a narrow no-break or a thin space. An ordinary space between
// numbers keeps them apart ("Tarif 5 100,00").
bool isGroupSpace(QChar c)
{
    return c == u'\u00A0' || c == u'\u202F' || c == u'\u2009';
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

bool runsRightToLeft(QChar::Direction direction)
{
    switch (direction) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirRLI:
        return true;
    default:
        return false;
    }
}

// The reply as the box shows it. Invisible format characters (a zero-width
// space or joiner, a soft hyphen, a byte order mark) take no place on the
// screen and are dropped. So are the controls of the writing direction when
// nothing in the reply runs right to left: every character is then shown in
// its order. Beside right-to-left text or an override they may put the
// digits on the screen in another order than the text's, so such a reply
// is not read at all rather than read otherwise than it looks.
std::optional<QString> asShown(const QString &reply)
{
    QString shown;
    shown.reserve(reply.size());
    bool directionControl = false;
    bool rightToLeft = false;
    for (const uint c : reply.toUcs4()) {
        const QChar::Direction direction = QChar::direction(c);
        rightToLeft = rightToLeft || runsRightToLeft(direction);
        if (QChar::category(c) == QChar::Other_Format) {
            directionControl = directionControl || direction != QChar::DirBN;
            continue;
        }
        shown.append(QChar::fromUcs4(c));
    }
    if (directionControl && rightToLeft)
        return std::nullopt;
    return shown;
}

// One figure of the text: groups of digits and the single marks that join
// them ("1", "12,50", "31.12.2024", "1 234,56").
struct Figure
{
    QVarLengthArray<QStringView, 4> groups;
    QVarLengthArray<QChar, 4> joins;
};

struct Amount
{
    qint64 kopecks = 0;
    bool decimal = false;
};

// The amount a figure writes. The last comma or point before one or two
// digits is the decimal mark; marks before it group thousands, all alike and
// unlike it ("1,234.56", "1.234,56", "1 234,56"). A whole number is grouped
// by spaces only: "1,234" may as well be a volume in thousandths, and more
// marks make a date or a version ("31.12.2024"). None of those is money.
std::optional<Amount> amountOf(const Figure &figure)
{
    const auto &groups = figure.groups;
    const auto &joins = figure.joins;
    const bool decimal = !joins.isEmpty() && isDecimalMark(joins.back())
                         && groups.back().size() <= 2;
    const qsizetype wholeGroups = decimal ? joins.size() : groups.size();
    if (wholeGroups > 1) {
        const QChar grouping = joins.front();
        if (groups.front().size() > 3 || (!decimal && !isGroupSpace(grouping)))
            return std::nullopt;
        for (qsizetype j = 1; j < wholeGroups; ++j) {
            if (joins[j - 1] != grouping || groups[j].size() != 3)
                return std::nullopt;
        }
        if (decimal && grouping == joins.back())
            return std::nullopt;
    }
    QString digits;
    for (qsizetype j = 0; j < wholeGroups; ++j)
        digits += groups[j];
    if (decimal) {
        digits += u'.';
        digits += groups.back();
    }
    const std::optional<qint64> value = Digits::amount(digits);
    if (!value) // beyond fifteen digits
        return std::nullopt;
    return Amount{*value, decimal};
}

} // namespace

namespace ussdAmount {

std::optional<qint64> kopecks(const QString &reply)
{
    const std::optional<QString> shown = asShown(reply);
    if (!shown)
        return std::nullopt;
    const QStringView text(*shown);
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
        const qsizetype begin = i;
        i = skipDigits(i);
        Figure figure;
        figure.groups.append(text.sliced(begin, i - begin));
        while ((isDecimalMark(charAt(i)) || isGroupSpace(charAt(i)))
               && Digits::isDigit(charAt(i + 1))) {
            const QChar join = text.at(i);
            const qsizetype next = skipDigits(i + 1);
            // A space joins only thousands to a grouped number's start.
            const bool thousands = next - (i + 1) == 3 && figure.groups.front().size() <= 3
                                   && (figure.joins.isEmpty() || figure.joins.back() == join);
            if (isGroupSpace(join) && !thousands)
                break;
            figure.joins.append(join);
            figure.groups.append(text.sliced(i + 1, next - (i + 1)));
            i = next;
        }
        const qsizetype end = i;
        if (joinsBefore(charAt(begin - 1)) || joinsAfter(charAt(end)))
            continue;
        std::optional<Amount> amount = amountOf(figure);
        if (!amount)
            continue;
        // "5-10" is a range, not minus ten.
        if (isMinus(charAt(begin - 1)) && !Digits::isDigit(charAt(begin - 2)))
            amount->kopecks = -amount->kopecks;
        if (amount->decimal)
            return amount->kopecks;
        if (!firstWhole)
            firstWhole = amount->kopecks;
    }
    return firstWhole;
}

} // namespace ussdAmount
