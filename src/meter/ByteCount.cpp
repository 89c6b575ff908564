#include "meter/ByteCount.h"

namespace {

// What one counter moved since the last reading: the difference, or, when
// it is lower (it started again), all it holds.
quint64 moved(quint64 last, quint64 now)
{
    return now >= last ? now - last : now;
}

} // namespace

void ByteCount::start(const QStringList &interfaces, InterfaceCounters &counters)
{
    m_interfaces.clear();
    m_total = {};
    for (const QString &name : interfaces)
        m_interfaces.append({name, counters.read(name)});
}

void ByteCount::update(InterfaceCounters &counters)
{
    for (Interface &interface : m_interfaces) {
        const std::optional<InterfaceCounters::Bytes> now = counters.read(interface.name);
        if (now) {
            // Back after it was gone, its counters started from zero.
            const InterfaceCounters::Bytes last = interface.last.value_or(InterfaceCounters::Bytes{});
            m_total.received += moved(last.received, now->received);
            m_total.sent += moved(last.sent, now->sent);
        }
        interface.last = now;
    }
}
