#include "meter/CountedLinks.h"

#include "platform/Bilingual.h"

#include <algorithm>
#include <array>

namespace {

struct TypeRow
{
    const char *type;
    bool dialUp; // a kind people pay for by the hour or the megabyte
    Bilingual name;
};

constexpr std::array kTypes{
    TypeRow{"gsm", true, {"мобильный интернет", "mobile broadband"}},
    TypeRow{"cdma", true, {"мобильный интернет", "mobile broadband"}},
    TypeRow{"pppoe", true, {"PPPoE", "PPPoE"}},
    TypeRow{"bluetooth", true, {"Bluetooth", "Bluetooth"}},
    TypeRow{"802-11-wireless", false, {"Wi-Fi", "Wi-Fi"}},
    TypeRow{"802-3-ethernet", false, {"Ethernet", "Ethernet"}},
    TypeRow{"vpn", false, {"VPN", "VPN"}},
    TypeRow{"wireguard", false, {"WireGuard", "WireGuard"}},
};

const TypeRow *rowOf(const QString &type)
{
    const auto row = std::find_if(kTypes.begin(), kTypes.end(),
                                  [&type](const TypeRow &r) { return type == QLatin1String(r.type); });
    return row == kTypes.end() ? nullptr : &*row;
}

bool named(const StoredSettings &settings, const NetworkLinks::Active &connection)
{
    return settings.connections.contains(connection.id)
           || settings.connections.contains(connection.uuid, Qt::CaseInsensitive);
}

bool countedByManager(const StoredSettings &settings, const NetworkLinks::Active &connection)
{
    return (settings.metered && connection.metered) || named(settings, connection);
}

} // namespace

namespace CountedLinks {

bool anyDefaultRoute(const StoredSettings &settings)
{
    return settings.link.isEmpty() && !settings.metered && settings.connections.isEmpty();
}

QList<NetworkLinks::Active> counted(const StoredSettings &settings,
                                    const QList<NetworkLinks::Active> &activated)
{
    QList<NetworkLinks::Active> result;
    for (const NetworkLinks::Active &connection : activated) {
        if (countedByManager(settings, connection))
            result.append(connection);
    }
    return result;
}

QList<NetworkLinks::Active> toHangUp(const StoredSettings &settings,
                                     const QList<NetworkLinks::Active> &activated)
{
    QList<NetworkLinks::Active> result;
    for (const NetworkLinks::Active &connection : activated) {
        const TypeRow *row = rowOf(connection.type);
        const bool paid = anyDefaultRoute(settings)
                              ? connection.metered || (row && row->dialUp)
                              : countedByManager(settings, connection)
                                    || (!settings.link.isEmpty()
                                        && connection.interface == settings.link);
        if (paid)
            result.append(connection);
    }
    return result;
}

QStringList managedInterfaces(const QList<NetworkLinks::Active> &activated)
{
    QStringList interfaces;
    for (const NetworkLinks::Active &connection : activated) {
        if (!connection.interface.isEmpty())
            interfaces.append(connection.interface);
    }
    return interfaces;
}

QString typeName(const QString &type, bool russian)
{
    const TypeRow *row = rowOf(type);
    return row ? row->name.text(russian) : type;
}

} // namespace CountedLinks
