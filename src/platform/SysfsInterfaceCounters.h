#pragma once

#include "platform/InterfaceCounters.h"

// Reads /sys/class/net/<interface>/statistics/rx_bytes and tx_bytes, which
// follow the network namespace the caller runs in. Tests point it at another
// root holding fixture files.
class SysfsInterfaceCounters final : public InterfaceCounters
{
public:
    explicit SysfsInterfaceCounters(QString sysRoot = QStringLiteral("/sys"));

    std::optional<Bytes> read(const QString &interface) override;

private:
    QString m_sysRoot;
};
