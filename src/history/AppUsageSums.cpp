/*
 * Sums the programs' rows of many connections into one row per application and program. It orders
 * the connections newest first, adds each row's bytes and money into the sum found through a hash
 * from application and program to its place in the list, keeps the first non-empty display name
 * met, and finally sorts the sums by application id, then program.
 */
#include "history/AppUsageSums.h"

#include "history/HistoryList.h"

#include <QHash>

#include <algorithm>
#include <tuple>
#include <utility>

namespace AppUsageSums {

QList<AppUsageRecord> perProgram(const QList<ConnectionRecord> &records)
{
    // Newest first, so that the first name met is the newest.
    QList<const ConnectionRecord *> order;
    order.reserve(records.size());
    for (const ConnectionRecord &r : records)
        order.append(&r);
    // stable_sort leaves connections that newerFirst ranks as equal in their order in records.
    std::stable_sort(order.begin(), order.end(),
                     [](const ConnectionRecord *a, const ConnectionRecord *b) {
                         return HistoryList::newerFirst(*a, *b);
                     });

    QList<AppUsageRecord> sums;
    // Holds positions in sums; they stay valid because sums is only appended to until the final
    // sort.
    QHash<std::pair<QString, QString>, qsizetype> index;
    for (const ConnectionRecord *r : std::as_const(order)) {
        for (const AppUsageRecord &app : r->apps) {
            const auto key = std::make_pair(app.appId, app.program);
            auto found = index.constFind(key);
            if (found == index.cend()) {
                found = index.insert(key, sums.size());
                AppUsageRecord sum;
                sum.appId = app.appId;
                sum.program = app.program;
                sums.append(sum);
            }
            // Looked up after the append, which may move the list's storage, so no reference is
            // held across it.
            AppUsageRecord &sum = sums[*found];
            sum.received += app.received;
            sum.sent += app.sent;
            sum.money += app.money;
            if (sum.displayName.isEmpty())
                sum.displayName = app.displayName;
        }
    }
    // Done last, once the index positions are no longer used.
    std::sort(sums.begin(), sums.end(), [](const AppUsageRecord &a, const AppUsageRecord &b) {
        return std::tie(a.appId, a.program) < std::tie(b.appId, b.program);
    });
    return sums;
}

} // namespace AppUsageSums
