/*
 * Keeps one connection's counted state between begin() and end(): a ConnectionTime for its
 * seconds, a ByteCount over its interfaces, the closed roaming parts and the one going on. count()
 * moves the seconds forward and closes a part when roaming flips. Every money and byte query
 * rebuilds the list from parts(), so its answer follows the last count() and the last byte read.
 * begin() has to come before count(), because begin() fixes the prices and starts the byte count.
 */
#include "meter/CountedConnection.h"

CountedConnection::CountedConnection(const Clock &clock, InterfaceCounters &counters)
    : m_counters(counters)
    , m_time(clock)
{
}

void CountedConnection::begin(const Prices &prices, const QStringList &interfaces, bool roaming)
{
    m_time.reset();
    m_prices = prices;
    m_elapsed = 0;
    m_bytes.start(interfaces, m_counters);
    m_closed.clear();
    m_roaming = roaming;
    m_partStartSeconds = 0;
    m_partStartBytes = 0;
}

Money::Charge CountedConnection::count(qint64 balanceBefore, bool roaming)
{
    m_elapsed = m_time.elapsed(m_prices.correction);
    // Closing happens before the new start is taken. For example, at a tick at 300 s and 2 MB
    // total, the closed part ends with those totals and the new part starts counting from 300 s
    // and 2 MB.
    if (roaming != m_roaming) {
        // The bytes read at this tick belong to the part that ends here.
        m_closed = parts();
        m_roaming = roaming;
        m_partStartSeconds = m_elapsed;
        m_partStartBytes = qint64(m_bytes.total());
    }
    return charge(balanceBefore);
}

Money::Charge CountedConnection::charge(qint64 balanceBefore) const
{
    const qint64 money = MobileMoney::connectionKopecks(
        parts(), m_prices.plan, m_prices.tariff.price, m_prices.homeUsedBefore);
    return {money, balanceBefore - money};
}

QList<MobileMoney::Part> CountedConnection::parts() const
{
    // The part going on is built from the current totals on each call, so m_closed itself never
    // holds it.
    QList<MobileMoney::Part> all = m_closed;
    all.append({m_roaming, m_elapsed - m_partStartSeconds,
                qint64(m_bytes.total()) - m_partStartBytes});
    return all;
}

bool CountedConnection::pricedByData() const
{
    const MobilePlan &plan = m_prices.plan;
    // An unset per-megabyte price counts as zero, so a plan with only hourly prices is not priced
    // by data.
    return plan.homePerMB.value_or(0) != 0 || plan.roamingPerMB.value_or(0) != 0;
}

bool CountedConnection::roamed() const
{
    for (const MobileMoney::Part &part : parts())
        if (part.roaming)
            return true;
    return false;
}

qint64 CountedConnection::roamingBytes() const
{
    qint64 bytes = 0;
    for (const MobileMoney::Part &part : parts())
        if (part.roaming)
            bytes += part.bytes;
    return bytes;
}

QList<qint64> CountedConnection::dataMoneyByPart() const
{
    return MobileMoney::dataKopecksByPart(parts(), m_prices.plan, m_prices.tariff.price,
                                          m_prices.homeUsedBefore);
}

bool CountedConnection::dataPaidNow() const
{
    if (m_roaming)
        return true;
    qint64 homeUsed = m_prices.homeUsedBefore;
    for (const MobileMoney::Part &part : parts())
        if (!part.roaming)
            homeUsed += part.bytes;
    // The home bytes from before this connection plus this connection's home parts are passed to
    // MobileMoney, together with the plan's allowance.
    return MobileMoney::beyondAllowance(m_prices.plan.allowanceMB, homeUsed, 1) > 0;
}

void CountedConnection::end()
{
    m_time.reset();
    // A fresh ByteCount replaces the old one, so no byte total carries into the next begin().
    m_bytes = ByteCount();
    m_closed.clear();
    m_roaming = false;
    m_partStartSeconds = 0;
    m_partStartBytes = 0;
}
