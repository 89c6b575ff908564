/*
 * Places dates in the operator's periods, clamping any period day into 1 to 28 first.
 */
#include "values/BillingPeriod.h"

#include <algorithm>

namespace {

int validDay(int periodDay)
{
    return std::clamp(periodDay, BillingPeriod::kFirstDay, BillingPeriod::kLastDay);
}

} // namespace

namespace BillingPeriod {

QDate start(const QDate &day, int periodDay)
{
    const int first = validDay(periodDay);
    const QDate thisMonth(day.year(), day.month(), first);
    // Before this month's start day, the period began last month: 10 March with day 15 gives 15
    // February.
    return day >= thisMonth ? thisMonth : thisMonth.addMonths(-1);
}

QDate next(const QDate &start, int periodDay)
{
    const QDate month = start.addMonths(1);
    return QDate(month.year(), month.month(), validDay(periodDay));
}

} // namespace BillingPeriod
