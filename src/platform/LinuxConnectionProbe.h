#pragma once

#include "platform/ConnectionProbe.h"

#include <optional>

// Reads the kernel's routing tables from /proc/net and asks the interface
// flags of a socket, both of which follow the network namespace the caller
// runs in. Tests point it at other roots holding fixture files.
class LinuxConnectionProbe final : public ConnectionProbe
{
public:
    LinuxConnectionProbe();
    // procRoot stands for /proc. sysRoot, when not empty, stands for /sys and
    // the interface flags come from <sysRoot>/class/net/<name>/flags instead
    // of the socket.
    LinuxConnectionProbe(QString procRoot, QString sysRoot);

    bool isOnLine(const QString &link) override;
    QStringList interfaces() override;
    QStringList defaultRouteInterfaces() const override;

private:
    // The interface's flags, or nothing when there is no such interface.
    std::optional<unsigned> interfaceFlags(const QString &name) const;
    static bool upAndRunning(std::optional<unsigned> flags);

    QString m_procRoot;
    QString m_sysRoot;
};
