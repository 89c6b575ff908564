#pragma once

#include <QString>

#include <optional>

// The balance an operator's USSD reply tells, as its text gives it:
// "Balance 123,45 r.", "Ваш баланс -12.30 р.", "Osnovnoj schet 250 RUB".
namespace ussdAmount {

// The amount in kopecks, read from the reply as the box shows it (format
// characters no one sees are dropped; a reply whose direction controls may
// reorder its digits on the screen gives nothing): the first number with one
// or two decimals (a comma or a point before them, thousands grouped by the
// other mark or by a no-break space: "1,234.56", "1.234,56"), else the first
// whole number, with a minus ("-" or "−") written right before it. A date
// ("31.12.2024"), a number inside a code ("*100#", "A1") or three digits after
// a lone mark ("1,234": thousands or thousandths) is none of them; nothing
// when no number is left or the amount is beyond fifteen digits.
std::optional<qint64> kopecks(const QString &reply);

} // namespace ussdAmount
