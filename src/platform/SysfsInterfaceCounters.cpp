/*
 * Reads an interface's byte counters from two sysfs files under the given root, each parsed as one
 * unsigned decimal line. A missing, unreadable or non-numeric file, or an unusable interface name,
 * gives nothing.
 */
#include "platform/SysfsInterfaceCounters.h"

#include <QFile>

namespace {

std::optional<quint64> counter(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    // At most 32 bytes are read, and trimmed() drops the trailing newline, so "1234\n" parses as
    // 1234.
    const quint64 value = file.readLine(32).trimmed().toULongLong(&ok);
    return ok ? std::optional<quint64>(value) : std::nullopt;
}

} // namespace

SysfsInterfaceCounters::SysfsInterfaceCounters(QString sysRoot)
    : m_sysRoot(std::move(sysRoot))
{
}

std::optional<InterfaceCounters::Bytes> SysfsInterfaceCounters::read(const QString &interface)
{
    // A name with a '/' would reach outside the interface's folder.
    if (interface.isEmpty() || interface.contains(u'/') || interface.startsWith(u'.'))
        return std::nullopt;
    const QString folder = m_sysRoot + QStringLiteral("/class/net/") + interface
                           + QStringLiteral("/statistics/");
    const std::optional<quint64> received = counter(folder + QStringLiteral("rx_bytes"));
    const std::optional<quint64> sent = counter(folder + QStringLiteral("tx_bytes"));
    // Both counters or neither: one readable file alone gives nothing.
    if (!received || !sent)
        return std::nullopt;
    return Bytes{*received, *sent};
}
