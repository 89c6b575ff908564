#pragma once

#include "history/AppUsageRecord.h"

#include <QDate>
#include <QList>
#include <QString>

class DesktopEntries;

// The rules of the Applications page on values: which rows a range sums,
// how they group under their application, what each is called and in which
// order they stand.
namespace AppUsageTable {

// One application of a range and what it moved, with the rows of its
// programs in their order.
struct Application
{
    QString appId;
    QString name; // as the page shows it
    QString icon; // the desktop entry's, when one was found
    qint64 received = 0;
    qint64 sent = 0;
    qint64 money = 0;
    // Every program's row, for the export; each row's displayName is the
    // application's name as shown.
    QList<AppUsageRecord> programs;
    // Whether the programs are shown as rows of their own under it.
    bool programsShown = false;

    qint64 total() const { return received + sent; }
    bool operator==(const Application &) const = default;
};

// Rows of the same application and program made one; the display name of
// the first row that has one.
QList<AppUsageRecord> summed(const QList<AppUsageRecord> &rows);

// A range's rows with one connection's rows as stored taken out and its rows
// as counted now put in: the counted connection moves on between the
// history's checkpoints.
QList<AppUsageRecord> replaced(const QList<AppUsageRecord> &range,
                               const QList<AppUsageRecord> &stored,
                               const QList<AppUsageRecord> &live);

// Whether the id is a systemd unit's own name ("session-2.scope",
// "user@1000.service"): a scope that a terminal or a login shares among
// programs that are no application of the desktop's.
bool sharedScope(const QString &appId);

// The rows grouped by application: a name from the desktop entry in the
// interface language, else the name stored with the rows, else the id
// (entries may be null); the programs as rows of their own when there are
// more than one or the scope is shared. By money, then by bytes, the most
// first; the rest of the link ("other", named `otherName`) last.
QList<Application> applications(const QList<AppUsageRecord> &rows, const DesktopEntries *entries,
                                bool russian, const QString &otherName);

} // namespace AppUsageTable
