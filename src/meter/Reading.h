#pragma once

#include <QDateTime>

// What the meter hands out after each tick: everything the strip's counters
// show, as values. The strip draws it; the log takes the same values.
struct Reading
{
    // A connection is being counted; the time and money below are its own.
    bool onLine = false;
    qint64 elapsed = 0; // counted seconds, correction included
    qint64 money = 0;   // kopecks spent in the connection
    qint64 balance = 0; // kopecks left on the account now
    // The balance is at or below the user's warning threshold.
    bool lowBalance = false;
    // The local time of the tick, for the clock counter.
    QDateTime now;
};
