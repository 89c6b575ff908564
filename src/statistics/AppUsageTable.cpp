/*
 * Adds up per-program traffic rows and groups them into applications for the page. Rows merges
 * rows by the pair of application id and program, in the order each pair first came. summed() adds
 * every row once. replaced() adds a range, takes away one connection's stored rows and adds its
 * live rows. applications() groups the summed rows by id, names each group, decides whether its
 * programs show as rows of their own, and sorts both levels with before().
 */
#include "statistics/AppUsageTable.h"

#include "platform/DesktopEntries.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace AppUsageTable {

namespace {

using Key = std::pair<QString, QString>; // the application and the program

Key keyOf(const AppUsageRecord &row)
{
    return {row.appId, row.program};
}

// The rows by key in the order each key first came.
struct Rows
{
    QList<AppUsageRecord> list;
    QHash<Key, qsizetype> at;

    // Returns the running sum for the row's key. A new key gets a copy of the row with its counts
    // zeroed, so add() starts from 0 while the ids and display name are kept. The returned
    // reference is used before the next append.
    AppUsageRecord &of(const AppUsageRecord &row)
    {
        const auto found = at.constFind(keyOf(row));
        if (found != at.cend())
            return list[*found];
        at.insert(keyOf(row), list.size());
        AppUsageRecord fresh = row;
        fresh.received = fresh.sent = fresh.money = 0;
        list.append(fresh);
        return list.last();
    }

    // sign is 1 to add a row and -1 to take it away; replaced() uses -1 for a connection's stored
    // rows.
    void add(const AppUsageRecord &row, int sign)
    {
        AppUsageRecord &sum = of(row);
        sum.received += sign * row.received;
        sum.sent += sign * row.sent;
        sum.money += sign * row.money;
        // A key whose first row had no name takes the name of the first later row that has one.
        if (sum.displayName.isEmpty())
            sum.displayName = row.displayName;
    }
};

// The most money first, then the most bytes; the id keeps the order of
// equals the same from one second to the next.
template <class T>
bool before(const T &a, const T &b, const QString &aId, const QString &bId)
{
    // A strict order, so std::sort may use it. Money decides first, then the byte total, then the
    // id. For example, money 5 and 5 with totals 100 and 200 puts the 200 first.
    if (a.money != b.money)
        return a.money > b.money;
    if (a.total() != b.total())
        return a.total() > b.total();
    return aId < bId;
}

} // namespace

QList<AppUsageRecord> summed(const QList<AppUsageRecord> &rows)
{
    Rows sums;
    for (const AppUsageRecord &row : rows)
        sums.add(row, 1);
    return sums.list;
}

QList<AppUsageRecord> replaced(const QList<AppUsageRecord> &range,
                               const QList<AppUsageRecord> &stored,
                               const QList<AppUsageRecord> &live)
{
    Rows sums;
    for (const AppUsageRecord &row : range)
        sums.add(row, 1);
    // Subtracting the stored rows leaves just what the range held apart from that connection. A
    // range row of 1000 received, less a stored 1000, is 0.
    for (const AppUsageRecord &row : stored)
        sums.add(row, -1);
    QList<AppUsageRecord> kept;
    for (const AppUsageRecord &row : std::as_const(sums.list)) {
        // A program that only the connection's stored rows held goes with
        // them: the live rows bring it back while it still counts.
        if (row.received > 0 || row.sent > 0 || row.money > 0)
            kept.append(row);
    }
    // The live rows are summed in, because they may share keys with the kept rows.
    return summed(kept + live);
}

bool sharedScope(const QString &appId)
{
    static const QStringList kUnitTypes{QStringLiteral(".scope"), QStringLiteral(".service"),
                                        QStringLiteral(".slice")};
    // This is a case-sensitive suffix test: "session-2.scope" gives true and "firefox" gives
    // false.
    return std::any_of(kUnitTypes.cbegin(), kUnitTypes.cend(),
                       [&appId](const QString &type) { return appId.endsWith(type); });
}

QList<Application> applications(const QList<AppUsageRecord> &rows, const DesktopEntries *entries,
                                bool russian, const QString &otherName)
{
    QList<Application> apps;
    QHash<QString, qsizetype> at;
    // Summing first makes each program appear once under its application.
    for (const AppUsageRecord &row : summed(rows)) {
        auto found = at.constFind(row.appId);
        if (found == at.cend()) {
            Application app;
            app.appId = row.appId;
            // The hash holds each id's index in apps, so later rows of that id add to the same
            // group.
            found = at.insert(row.appId, apps.size());
            apps.append(app);
        }
        Application &app = apps[*found];
        app.received += row.received;
        app.sent += row.sent;
        app.money += row.money;
        // The stored name of the first program row that has one is the fallback name.
        if (app.name.isEmpty())
            app.name = row.displayName;
        app.programs.append(row);
    }
    for (Application &app : apps) {
        const bool shared = sharedScope(app.appId);
        // The rest of the link takes the caller's name and is never looked up among desktop
        // entries.
        if (app.appId == AppUsageRecord::kOther) {
            app.name = otherName;
        } else {
            const std::optional<DesktopEntry> entry =
                entries && !shared ? entries->find(app.appId, russian) : std::nullopt;
            if (entry && !entry->name.isEmpty())
                app.name = entry->name;
            if (entry)
                app.icon = entry->icon;
            if (app.name.isEmpty())
                app.name = app.appId;
        }
        app.programsShown = app.appId != AppUsageRecord::kOther
                            && (app.programs.size() > 1 || shared);
        std::sort(app.programs.begin(), app.programs.end(),
                  [](const AppUsageRecord &a, const AppUsageRecord &b) {
                      return before(a, b, a.program, b.program);
                  });
        // Every program row carries the application's final name, which the CSV export writes.
        for (AppUsageRecord &program : app.programs)
            program.displayName = app.name;
    }
    std::sort(apps.begin(), apps.end(), [](const Application &a, const Application &b) {
        // An "other" group sorts after every other group; two groups on the same side of that
        // split fall through to before().
        const bool aOther = a.appId == AppUsageRecord::kOther;
        if (aOther != (b.appId == AppUsageRecord::kOther))
            return !aOther;
        return before(a, b, a.appId, b.appId);
    });
    return apps;
}

} // namespace AppUsageTable
