#pragma once

#include "settings/StoredSettings.h"

#include <QDate>
#include <QStringList>

#include <optional>

// The user's limits on money and data. Each reading of a counted connection
// goes in; out comes what to do about it: notifications to show, the billing
// period to store as warned, a hang-up. The money's warning and hang-up act
// once a connection, the data's warning once a billing period (across
// restarts, through the period stored as warned), its hang-up once a
// connection.
class Limits
{
public:
    struct Verdict
    {
        QStringList notices;
        std::optional<QDate> warnedPeriod;
        bool hangUp = false;
    };

    // A new connection: each of its limits may act again.
    void connectionBegins();

    // balance in kopecks, periodData in bytes: the billing period's data so
    // far, the connection's own included.
    Verdict watch(const StoredSettings &settings, qint64 balance, qint64 periodData,
                  const QDate &periodStart);

    // The balance counter turns red: the balance at or below its warning,
    // or the period's data at or above its own.
    static bool low(const StoredSettings &settings, qint64 balance, qint64 periodData);

private:
    bool m_lowBalanceTold = false;
    bool m_hungUpAtZero = false;
    bool m_hungUpAtData = false;
};
