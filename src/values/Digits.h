#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Decimal digits as the program reads and writes them: whole numbers, amounts
// of money in kopecks and two-digit kopecks. Only ASCII digits count, so no
// locale can change what a stored value means.
namespace Digits {

bool isDigit(QChar c);

// Nothing but digits, after one leading minus sign when minusAllowed; not empty.
bool isWholeNumber(QStringView text, bool minusAllowed);

// A whole number with an optional minus and blanks around it, nothing else.
// With allowFraction a comma or a point and more digits may follow; the
// number is then rounded half away from zero. Nothing for any other text or
// for more than fifteen digits.
std::optional<qint64> wholeNumber(QStringView text, bool allowFraction = false);

// The whole number a text starts with (blanks, an optional sign, digits), as a
// reader of typed text takes it: 0 when it starts with none. Saturates far
// beyond any field's range instead of overflowing.
qint64 leadingNumber(QStringView text);

// An amount of money in kopecks: an optional minus, the whole roubles (none
// in ",50"), then a comma or a point and the kopecks (a third decimal rounds).
// Both separators are read whatever the locale; digit grouping is not.
std::optional<qint64> amount(QStringView text);

// The last two digits of a non-negative value, with a leading zero.
QString twoDigits(qint64 value);

// The value in at least `digits` digits, with leading zeros.
QString padded(qint64 value, int digits);

} // namespace Digits
