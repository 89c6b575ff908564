#pragma once

#include <QString>

class QTime;

// The texts of the time and clock counters.
namespace Counter {

// Hours, minutes and seconds of a counted time, each without leading zeros
// after one blank (a minus sign in its place when negative), joined by " :".
// Five seconds read " 0 : 0 : 5"; hours grow past 99 unlimited.
QString timeText(qint64 elapsed);

// The clock counter: hours 00 to 23, minutes and seconds, two digits each.
QString clockText(const QTime &time);

} // namespace Counter
