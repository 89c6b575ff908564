#pragma once

#include "history/AppUsageRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One counted connection as the history keeps it. Money is whole kopecks.
struct ConnectionRecord
{
    qint64 id = 0;
    QDateTime started; // the first counted second, local time with its UTC offset
    QDateTime ended;   // the end, or the last checkpoint while it is counted
    qint64 seconds = 0; // counted time, correction included
    qint64 money = 0;   // the charge
    qint64 balance = 0; // the balance after it
    QString tariff;     // the tariff line in force
    QString link;       // the interface that carried it, when known
    // What was paid for: the network manager's name of the connection, or
    // the interface when no manager holds it; empty when not known.
    QString connection;
    // The bytes received and sent on its interfaces; nothing when not known
    // (rows of a history older than the byte counts).
    std::optional<qint64> received;
    std::optional<qint64> sent;
    // The operator of the counted modem, as the network names itself; empty
    // without a modem.
    QString operatorName;
    // Whether any part of it was counted roaming, and the bytes moved then.
    bool roamed = false;
    qint64 roamingBytes = 0;
    // "disconnect", "exit" or "crash"; empty while the connection is counted;
    // "unknown" for connections of a first-version history, which kept no end.
    QString endedBy;
    // What each program moved and its share of the data money, written with
    // the row; the lists of connections leave it empty (appUsage() reads it).
    QList<AppUsageRecord> apps;

    // The bytes received and sent together, as far as known: what the data
    // sums, the limits and the lists count for a connection.
    qint64 bytes() const { return received.value_or(0) + sent.value_or(0); }

    bool operator==(const ConnectionRecord &) const = default;
};
