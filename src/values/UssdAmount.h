#pragma once

#include <QString>

#include <optional>

// The balance an operator's USSD reply tells, as its text gives it:
// "Balance 123,45 r.", "Ваш баланс -12.30 р.", "Osnovnoj schet 250 RUB".
namespace ussdAmount {

// The amount in kopecks: the first number with one or two decimals (a comma
// or a point before them), else the first whole number, with a minus ("-"
// or "−") written right before it. A date ("31.12.2024") or a number inside
// a code ("*100#", "A1") is none of them; nothing when no number is left or
// the amount is beyond fifteen digits.
std::optional<qint64> kopecks(const QString &reply);

} // namespace ussdAmount
