/*
 * Prices a connection made of home and roaming parts. PartMoney() picks each part's prices, lets
 * home parts draw on the period's free megabytes in order, and costs each part's time and data
 * once. ConnectionKopecks() sums those amounts, while dataKopecksByPart() keeps only the data
 * money. Both come from the same computation, so they agree.
 */
#include "values/MobilePlan.h"

#include "values/Money.h"

#include <algorithm>

namespace MobileMoney {

Prices prices(const MobilePlan &plan, qint64 tariffPerHour, bool roaming)
{
    if (roaming && (plan.roamingPerHour || plan.roamingPerMB))
        return {plan.roamingPerHour.value_or(0), plan.roamingPerMB.value_or(0)};
    return {tariffPerHour, plan.homePerMB.value_or(0)};
}

qint64 dataKopecks(qint64 perMB, qint64 bytes)
{
    // Terabytes at a roaming price overflow 64 bits before the division.
    const __int128 product = __int128(perMB) * bytes;
    const __int128 magnitude = product < 0 ? -product : product;
    // Half a kopeck rounds away from zero: 150 kopecks per MB over 1 234 567 bytes is 185 185 050
    // / 10^6, which gives 185 kopecks.
    const __int128 rounded = (magnitude + kBytesPerMB / 2) / kBytesPerMB;
    return qint64(product < 0 ? -rounded : rounded);
}

qint64 beyondAllowance(std::optional<qint64> allowanceMB, qint64 usedBefore, qint64 bytes)
{
    if (!allowanceMB)
        return bytes;
    // A hand-written allowance may be any size: counted wide, it never wraps.
    const __int128 left = std::max<__int128>(0, __int128(*allowanceMB) * kBytesPerMB - usedBefore);
    // With 100 MB free and 99 500 000 bytes used before, 500 000 bytes are left, so 2 000 000 new
    // bytes leave 1 500 000 to pay for.
    return qint64(std::max<__int128>(0, bytes - left));
}

namespace {

struct PartMoney
{
    qint64 time = 0;
    qint64 data = 0;
};

QList<PartMoney> partMoney(const QList<Part> &parts, const MobilePlan &plan, qint64 tariffPerHour,
                           qint64 homeUsedBefore)
{
    QList<PartMoney> money;
    qint64 homeUsed = homeUsedBefore;
    for (const Part &part : parts) {
        const Prices price = prices(plan, tariffPerHour, part.roaming);
        qint64 paidBytes = part.bytes;
        // Only home parts count against the allowance and move it on; roaming bytes are all paid
        // for and leave it untouched.
        if (!part.roaming) {
            paidBytes = beyondAllowance(plan.allowanceMB, homeUsed, part.bytes);
            homeUsed += part.bytes;
        }
        money.append({Money::costKopecks(price.perHour, part.seconds),
                      dataKopecks(price.perMB, paidBytes)});
    }
    return money;
}

} // namespace

qint64 connectionKopecks(const QList<Part> &parts, const MobilePlan &plan, qint64 tariffPerHour,
                         qint64 homeUsedBefore)
{
    qint64 money = 0;
    for (const PartMoney &part : partMoney(parts, plan, tariffPerHour, homeUsedBefore))
        money += part.time + part.data;
    return money;
}

QList<qint64> dataKopecksByPart(const QList<Part> &parts, const MobilePlan &plan,
                                qint64 tariffPerHour, qint64 homeUsedBefore)
{
    QList<qint64> data;
    for (const PartMoney &part : partMoney(parts, plan, tariffPerHour, homeUsedBefore))
        data.append(part.data);
    return data;
}

} // namespace MobileMoney
