#pragma once

#include "meter/ByteCount.h"
#include "meter/ConnectionTime.h"
#include "values/MobilePlan.h"
#include "values/Money.h"
#include "values/TariffLine.h"

#include <QList>

class Clock;
class InterfaceCounters;

// One connection as it is counted, from its first tick to its end: its time,
// correction included, its charge and the bytes its interfaces moved. It is
// priced by the tariff, the correction and the mobile plan in force at its
// first tick: a change made meanwhile applies to the next connection, so
// money once counted never changes. A connection whose modem starts or stops
// roaming goes on as a new part at the other prices; each part is priced
// from its own totals.
class CountedConnection
{
public:
    // clock and counters must outlive it.
    CountedConnection(const Clock &clock, InterfaceCounters &counters);

    // What prices a connection, fixed at its first tick.
    struct Prices
    {
        TariffLine::InForce tariff;
        qint64 correction = 0;
        MobilePlan plan;
        // The home bytes of the billing period before this connection, which
        // the plan's allowance has covered first.
        qint64 homeUsedBefore = 0;
    };

    // The first tick: the prices, the interfaces whose bytes are counted,
    // and whether its modem roams.
    void begin(const Prices &prices, const QStringList &interfaces, bool roaming);
    // A tick: the counted seconds now, and their charge against the balance
    // from before the connection. `roaming` is whether the modem roams now:
    // a change starts a new part at this second.
    Money::Charge count(qint64 balanceBefore, bool roaming);
    // The byte counters read again.
    void countBytes() { m_bytes.update(m_counters); }
    // The charge of the seconds last counted and the bytes last read: at the
    // end, the bytes moved since the last tick are paid for too.
    Money::Charge charge(qint64 balanceBefore) const;
    // Whether its money depends on the bytes, which are then read every tick.
    bool pricedByData() const;
    // The connection is over: the next begin() starts a new one.
    void end();

    qint64 elapsed() const { return m_elapsed; }
    const TariffLine::InForce &tariff() const { return m_prices.tariff; }
    const MobilePlan &plan() const { return m_prices.plan; }
    const ByteCount &bytes() const { return m_bytes; }
    // Whether any part roamed, and the bytes moved roaming as last counted.
    bool roamed() const;
    qint64 roamingBytes() const;
    // The data's money of each part as last counted, in order; the parts
    // are numbered by partIndex() from 0.
    QList<qint64> dataMoneyByPart() const;
    int partIndex() const { return int(m_closed.size()); }
    // Whether the bytes moving now are paid for: roaming, or at home beyond
    // the period's free megabytes or without any.
    bool dataPaidNow() const;

private:
    // The parts as counted now: the closed ones and the one going on.
    QList<MobileMoney::Part> parts() const;

    InterfaceCounters &m_counters;
    ConnectionTime m_time;
    Prices m_prices;
    qint64 m_elapsed = 0;
    ByteCount m_bytes;
    QList<MobileMoney::Part> m_closed;
    // The part going on: whether it roams, and the seconds and bytes at its start.
    bool m_roaming = false;
    qint64 m_partStartSeconds = 0;
    qint64 m_partStartBytes = 0;
};
