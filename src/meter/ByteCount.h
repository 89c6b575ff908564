#pragma once

#include "platform/InterfaceCounters.h"

#include <QList>
#include <QStringList>

// The bytes a connection moved over its interfaces, from the kernel's
// counters read now and then. The figures never go back and never jump: a
// counter that is lower than at the last reading, or an interface that was
// gone and is back, has started again from zero, and counts from there.
class ByteCount
{
public:
    // A new connection over these interfaces: their counters now are zero.
    void start(const QStringList &interfaces, InterfaceCounters &counters);
    // The counters read again.
    void update(InterfaceCounters &counters);

    quint64 received() const { return m_total.received; }
    quint64 sent() const { return m_total.sent; }
    quint64 total() const { return m_total.received + m_total.sent; }
    bool counting() const { return !m_interfaces.isEmpty(); }

private:
    struct Interface
    {
        QString name;
        // What the counter said at the last reading; nothing while the
        // interface is gone.
        std::optional<InterfaceCounters::Bytes> last;
    };

    QList<Interface> m_interfaces;
    InterfaceCounters::Bytes m_total;
};
