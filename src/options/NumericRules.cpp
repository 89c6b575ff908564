/*
 * Text rules behind the numeric fields, with no widgets: which keys pass, how a text reads as a
 * whole number, and what a field's text becomes after a change. The field runs limitEdit on a
 * typed change, then textRewrite, scrollTarget and lastStep, each on the text the one before left.
 */
#include "options/NumericRules.h"

#include <algorithm>

namespace NumericRules {

namespace {

// Far above every field's range, far below overflow.
constexpr qint64 kSaturation = 999'999'999'999LL;

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

// Digits and 8 come back unchanged; any other code gives 0, which the key filter takes as a key to
// swallow.
int Only_Number(int KeyAscii)
{
    if ((KeyAscii >= '0' && KeyAscii <= '9') || KeyAscii == 8)
        return KeyAscii;
    return 0;
}

// A lenient read: leading blanks, one sign, then digits up to the first non-digit, so "  -12ab" is
// -12 and "abc" is 0; kSaturation caps it so value * 10 never overflows.
qint64 wholeNumber(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && isDigit(text.at(i)); ++i)
        value = std::min(kSaturation, value * 10 + (text.at(i).unicode() - u'0'));
    return negative ? -value : value;
}

bool isWholeNumber(const QString &text, bool minusAllowed)
{
    // An empty text or a lone "-" is no number, and "+5" or " 5" never is.
    qsizetype i = minusAllowed && text.startsWith(u'-') ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        if (!isDigit(text.at(i)))
            return false;
    }
    return true;
}

QString padded(qint64 value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

std::optional<QString> textRewrite(const Rule &rule, const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("0");
    const bool wellFormed = isWholeNumber(text, rule.negativeAllowed);
    qint64 value = wholeNumber(text);
    // With no resetAbove and a maximum of 59, "75" becomes "59"; "5a" is not well formed and
    // becomes "5"; "007" is well formed with the same value and stays.
    if (rule.resetAbove > 0 && value > rule.resetAbove)
        value = 0;
    if (!rule.negativeAllowed)
        value = std::clamp<qint64>(value, 0, rule.maximum);
    const QString rewritten = QString::number(value);
    if (wellFormed && value == wholeNumber(text))
        return std::nullopt;
    return rewritten;
}

std::optional<int> scrollTarget(const Rule &rule, const QString &text)
{
    const qint64 value = wholeNumber(text);
    // "-0" is below zero too: the roubles of a balance between -1 and 0.
    if (value < 0 || value > rule.maximum || text.startsWith(u'-'))
        return std::nullopt;
    return int(value);
}

std::optional<QString> lastStep(const Rule &rule, const QString &text)
{
    // Pads the value, clamped to 0..99, to two digits: "7" becomes "07", "123" becomes "99"; any
    // two-character text stays.
    if (!rule.twoDigits || text.size() == 2)
        return std::nullopt;
    const QString two = padded(std::clamp<qint64>(wholeNumber(text), 0, 99), 2);
    if (two == text)
        return std::nullopt;
    return two;
}

QString limitEdit(const QString &before, const QString &after, int maxLength)
{
    const qsizetype room = std::max<qsizetype>(maxLength, before.size());
    if (after.size() <= room || after.size() <= before.size())
        return after;
    // The edit replaced the middle of `before` with a longer piece: keep the
    // common start and end and as much of the piece as fits between them.
    qsizetype head = 0;
    while (head < before.size() && before.at(head) == after.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < before.size() - head
           && before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail))
        ++tail;
    // Example: before "12", maxLength 4, "5678" pasted between the digits gives "156782"; head 1,
    // tail 1, fits 2, result "1562".
    const QString piece = after.mid(head, after.size() - head - tail);
    const qsizetype fits = std::max<qsizetype>(0, room - head - tail);
    return after.left(head) + piece.left(fits) + after.right(tail);
}

} // namespace NumericRules
