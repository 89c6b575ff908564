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
    const __int128 rounded = (magnitude + kBytesPerMB / 2) / kBytesPerMB;
    return qint64(product < 0 ? -rounded : rounded);
}

qint64 beyondAllowance(std::optional<qint64> allowanceMB, qint64 usedBefore, qint64 bytes)
{
    if (!allowanceMB)
        return bytes;
    // A hand-written allowance may be any size: counted wide, it never wraps.
    const __int128 left = std::max<__int128>(0, __int128(*allowanceMB) * kBytesPerMB - usedBefore);
    return qint64(std::max<__int128>(0, bytes - left));
}

qint64 connectionKopecks(const QList<Part> &parts, const MobilePlan &plan, qint64 tariffPerHour,
                         qint64 homeUsedBefore)
{
    qint64 money = 0;
    qint64 homeUsed = homeUsedBefore;
    for (const Part &part : parts) {
        const Prices price = prices(plan, tariffPerHour, part.roaming);
        qint64 paidBytes = part.bytes;
        if (!part.roaming) {
            paidBytes = beyondAllowance(plan.allowanceMB, homeUsed, part.bytes);
            homeUsed += part.bytes;
        }
        money += Money::costKopecks(price.perHour, part.seconds)
                 + dataKopecks(price.perMB, paidBytes);
    }
    return money;
}

} // namespace MobileMoney
