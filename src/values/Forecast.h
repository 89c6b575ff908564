#pragma once

#include <QDate>

#include <optional>

// When the money and the data run out at the pace of the last days: the
// date the balance reaches zero, the date the free megabytes of the billing
// period are used up and the date the period's data limit is reached. A date
// past the period's end is no date: the pace may change long before it.
namespace Forecast {

// The days whose mean is the pace, today the last of them.
inline constexpr int kPaceDays = 14;
// Fewer days with connections than this give no pace worth a forecast.
inline constexpr int kLeastDaysUsed = 3;

// What the last kPaceDays days came to.
struct Pace
{
    qint64 money = 0; // kopecks
    qint64 bytes = 0;
    int daysUsed = 0; // days with a connection

    bool operator==(const Pace &) const = default;
};

// Where the account and the period stand now.
struct Now
{
    QDate today;
    int periodDay = 1;
    qint64 balance = 0;     // kopecks
    qint64 periodBytes = 0; // data of the billing period so far
    std::optional<qint64> allowanceMB; // free megabytes a period; nothing: none
    std::optional<qint64> limitMB;     // the period's data limit; nothing: none

    bool operator==(const Now &) const = default;
};

enum class When {
    Off,           // nothing to run out: no allowance or no limit set
    Reached,       // run out already
    On,            // on `date`
    NotAtThisPace, // not before the period ends, or no pace at all
};

struct Estimate
{
    When when = When::Off;
    QDate date; // for On

    bool operator==(const Estimate &) const = default;
};

struct Outlook
{
    // Whether there are days enough for a pace; the estimates are Off when not.
    bool shown = false;
    Estimate balance;
    Estimate allowance;
    Estimate limit;

    bool operator==(const Outlook &) const = default;
};

// The day `left` of something spent at `perPaceDays` over kPaceDays days is
// used up, counting whole days from `today`: NotAtThisPace after
// `periodLast` or without a pace, Reached when nothing is left.
Estimate runsOut(qint64 left, qint64 perPaceDays, const QDate &today, const QDate &periodLast);

Outlook outlook(const Pace &pace, const Now &now);

} // namespace Forecast
