#include "values/NumericRules.h"

#include "values/Digits.h"

#include <algorithm>

namespace NumericRules {

int Only_Number(int KeyAscii)
{
    if ((KeyAscii >= '0' && KeyAscii <= '9') || KeyAscii == 8)
        return KeyAscii;
    return 0;
}

std::optional<QString> textRewrite(const Rule &rule, const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("0");
    const bool wellFormed = Digits::isWholeNumber(text, rule.negativeAllowed);
    qint64 value = Digits::leadingNumber(text);
    if (rule.resetAbove > 0 && value > rule.resetAbove)
        value = 0;
    if (!rule.negativeAllowed)
        value = std::clamp<qint64>(value, 0, rule.maximum);
    const QString rewritten = QString::number(value);
    if (wellFormed && value == Digits::leadingNumber(text))
        return std::nullopt;
    return rewritten;
}

std::optional<int> scrollTarget(const Rule &rule, const QString &text)
{
    const qint64 value = Digits::leadingNumber(text);
    // "-0" is below zero too: the roubles of a balance between -1 and 0.
    if (value < 0 || value > rule.maximum || text.startsWith(u'-'))
        return std::nullopt;
    return int(value);
}

std::optional<QString> lastStep(const Rule &rule, const QString &text)
{
    if (!rule.twoDigits || text.size() == 2)
        return std::nullopt;
    const QString two = Digits::padded(std::clamp<qint64>(Digits::leadingNumber(text), 0, 99), 2);
    if (two == text)
        return std::nullopt;
    return two;
}

std::optional<Typed> digitOverZero(const Rule &rule, const QString &text, int caret, QChar key)
{
    if (!rule.twoDigits || text.size() != rule.maxLength || text.at(0) != u'0'
        || !Digits::isDigit(key) || !Digits::isWholeNumber(text, false))
        return std::nullopt;
    // Before the zero or just after it, the digit takes the zero's place.
    const qsizetype at = std::clamp<qsizetype>(caret - 1, 0, text.size() - 1);
    QString typed = text.mid(1);
    typed.insert(at, key);
    return Typed{typed, int(at + 1)};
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
    const QString piece = after.mid(head, after.size() - head - tail);
    const qsizetype fits = std::max<qsizetype>(0, room - head - tail);
    return after.left(head) + piece.left(fits) + after.right(tail);
}

} // namespace NumericRules
