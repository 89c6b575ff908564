#pragma once

#include <QString>

#include <optional>

// The kernel's byte counters of a network interface: what it received and
// sent since the interface came up.
class InterfaceCounters
{
public:
    struct Bytes
    {
        quint64 received = 0;
        quint64 sent = 0;

        bool operator==(const Bytes &) const = default;
    };

    virtual ~InterfaceCounters() = default;

    // Nothing when there is no such interface (now).
    virtual std::optional<Bytes> read(const QString &interface) = 0;
};
