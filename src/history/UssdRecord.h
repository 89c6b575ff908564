#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// One answer of the operator to a balance request, as the history keeps it,
// applied or not, so the user sees how far the meter's estimate drifted from
// the operator's word. Money is whole kopecks.
struct UssdRecord
{
    qint64 id = 0;
    QDateTime answered;   // local time with its UTC offset
    QString code;         // the request, "*100#"
    QString operatorName; // the modem's network then; empty when not known
    QString reply;        // the operator's text as the modem decoded it
    std::optional<qint64> amount; // the balance read from the reply
    qint64 estimate = 0;  // the meter's balance when the answer came
    bool applied = false; // the user put the amount in force

    bool operator==(const UssdRecord &) const = default;
};
