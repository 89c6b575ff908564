#pragma once

#include <QList>
#include <QString>

// What one program of one application moved on a counted connection, and
// its share of the connection's data money. A connection has one row per
// application and program; the row "other" holds what the counting service
// could not give to any program of this user.
struct AppUsageRecord
{
    // The application: the desktop id of its scope ("org.mozilla.firefox"),
    // the unit's name when the cgroup is not an application's scope
    // ("session-2.scope"), or kOther.
    QString appId;
    // The desktop entry's name when the connection was booked, in the
    // interface language; empty when no entry was found.
    QString displayName;
    // The program that made the sockets (its comm, up to 15 bytes); empty in
    // the row "other".
    QString program;
    qint64 received = 0;
    qint64 sent = 0;
    // Kopecks: the program's share of the connection's data money.
    qint64 money = 0;

    static inline const QString kOther = QStringLiteral("other");

    qint64 total() const { return received + sent; }
    bool isOther() const { return appId == kOther; }

    bool operator==(const AppUsageRecord &) const = default;
};
