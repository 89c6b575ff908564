#include "meter/CountedConnection.h"

CountedConnection::CountedConnection(const Clock &clock, InterfaceCounters &counters)
    : m_counters(counters)
    , m_time(clock)
{
}

void CountedConnection::begin(const TariffLine::InForce &tariff, qint64 correction,
                              const QStringList &interfaces)
{
    m_time.reset();
    m_tariff = tariff;
    m_correction = correction;
    m_elapsed = 0;
    m_bytes.start(interfaces, m_counters);
}

Money::Charge CountedConnection::count(qint64 balanceBefore)
{
    m_elapsed = m_time.elapsed(m_correction);
    return Money::charge(m_tariff.price, balanceBefore, m_elapsed);
}

void CountedConnection::end()
{
    m_time.reset();
    m_bytes = ByteCount();
}
