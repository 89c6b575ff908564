#pragma once

#include "platform/InterfaceCounters.h"

#include <QMap>

// Counters the test sets by hand; an interface not in the map is gone.
class FakeInterfaceCounters final : public InterfaceCounters
{
public:
    std::optional<Bytes> read(const QString &interface) override
    {
        ++reads;
        const auto it = bytes.constFind(interface);
        return it == bytes.constEnd() ? std::nullopt : std::optional<Bytes>(*it);
    }

    QMap<QString, Bytes> bytes;
    int reads = 0;
};
