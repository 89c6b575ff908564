#include "values/Forecast.h"

#include "values/BillingPeriod.h"

namespace Forecast {

namespace {

constexpr qint64 kBytesPerMB = 1'000'000;

} // namespace

Estimate runsOut(qint64 left, qint64 perPaceDays, const QDate &today, const QDate &periodLast)
{
    if (left <= 0)
        return {When::Reached, {}};
    if (perPaceDays <= 0)
        return {When::NotAtThisPace, {}};
    // Whole days of the mean day's use that what is left covers; left is at
    // most a balance of eleven digits or a limit of 10^15 bytes, so the
    // product stays far from overflowing.
    const qint64 days = left * kPaceDays / perPaceDays;
    if (days > today.daysTo(periodLast))
        return {When::NotAtThisPace, {}};
    return {When::On, today.addDays(days)};
}

Outlook outlook(const Pace &pace, const Now &now)
{
    Outlook result;
    if (pace.daysUsed < kLeastDaysUsed)
        return result;
    result.shown = true;
    const QDate periodLast =
        BillingPeriod::next(BillingPeriod::start(now.today, now.periodDay), now.periodDay)
            .addDays(-1);
    result.balance = runsOut(now.balance, pace.money, now.today, periodLast);
    if (now.allowanceMB)
        result.allowance = runsOut(*now.allowanceMB * kBytesPerMB - now.periodBytes, pace.bytes,
                                   now.today, periodLast);
    if (now.limitMB)
        result.limit = runsOut(*now.limitMB * kBytesPerMB - now.periodBytes, pace.bytes,
                               now.today, periodLast);
    return result;
}

} // namespace Forecast
