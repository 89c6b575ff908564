#pragma once

#include <QString>

class QTime;

// The texts of the time and clock counters.
namespace TimeText {

// Hours, minutes and seconds of a counted time, each without leading zeros
// after one blank (a minus sign in its place when negative), joined by " :".
// Five seconds read " 0 : 0 : 5"; hours grow past 99 unlimited.
QString timeText(qint64 elapsed);

// A length of time in tables: hours, then minutes and seconds of two digits
// ("0:05:09", "125:00:00").
QString durationText(qint64 seconds);

// The clock counter: hours 00 to 23, minutes and seconds, two digits each.
QString clockText(const QTime &time);

} // namespace TimeText
