#pragma once

#include "meter/ByteCount.h"
#include "meter/ConnectionTime.h"
#include "values/Money.h"
#include "values/TariffLine.h"

class Clock;
class InterfaceCounters;

// One connection as it is counted, from its first tick to its end: its time,
// correction included, its charge and the bytes its interfaces moved. It is
// priced by the tariff and the correction in force at its first tick: a
// change made meanwhile applies to the next connection, so money once
// counted never changes.
class CountedConnection
{
public:
    // clock and counters must outlive it.
    CountedConnection(const Clock &clock, InterfaceCounters &counters);

    // The first tick: the price, and the interfaces whose bytes are counted.
    void begin(const TariffLine::InForce &tariff, qint64 correction,
               const QStringList &interfaces);
    // A tick: the counted seconds now, and their charge against the balance
    // from before the connection.
    Money::Charge count(qint64 balanceBefore);
    // The byte counters read again.
    void countBytes() { m_bytes.update(m_counters); }
    // The connection is over: the next begin() starts a new one.
    void end();

    qint64 elapsed() const { return m_elapsed; }
    const TariffLine::InForce &tariff() const { return m_tariff; }
    const ByteCount &bytes() const { return m_bytes; }

private:
    InterfaceCounters &m_counters;
    ConnectionTime m_time;
    TariffLine::InForce m_tariff;
    qint64 m_correction = 0;
    qint64 m_elapsed = 0;
    ByteCount m_bytes;
};
