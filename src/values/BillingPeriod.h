#pragma once

#include <QDate>

// The operator's month: it starts on the same day of every month, 1 to 28
// (so that every month has it), and runs to the day before it in the next.
namespace BillingPeriod {

// The days a period may start on; the first is the calendar month's.
constexpr int kFirstDay = 1;
constexpr int kLastDay = 28;

// The first day of the period that holds `day`.
QDate start(const QDate &day, int periodDay);

// The first day of the period after the one starting at `start`.
QDate next(const QDate &start, int periodDay);

} // namespace BillingPeriod
