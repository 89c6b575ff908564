/*
 * Turns the settings' Link, Metered and Connection into rules over the network manager's activated
 * connections and their interfaces, and builds the list the user picks from. A table of known
 * connection types gives each type a readable name in both languages and says whether it is a
 * dial-up kind; toHangUp() uses that when nothing is chosen. A connection matches the settings by
 * its id exactly or by its uuid ignoring case. choices() marks the entry whose keys equal the
 * settings and adds one more for hand-edited values that match none.
 */
#include "meter/CountedLinks.h"

#include "platform/Bilingual.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace {

// One known connection type: its type string, compared exactly, and its readable name in each
// language.
struct TypeRow
{
    const char *type;
    bool dialUp; // a kind people pay for by the hour or the megabyte
    Bilingual name;
};

// A type missing from this table has no row, so it is not a dial-up kind and keeps its raw string
// as its name.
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
    // A Connection entry may name a connection by its id or by its uuid, and case does not matter
    // for the uuid.
    return settings.connections.contains(connection.id)
           || settings.connections.contains(connection.uuid, Qt::CaseInsensitive);
}

bool countedByManager(const StoredSettings &settings, const NetworkLinks::Active &connection)
{
    // Metered needs both the setting and the connection's own metered flag, while a named
    // connection counts whatever its flag.
    return (settings.metered && connection.metered) || named(settings, connection);
}

constexpr Bilingual kAnyRoute{"Любое соединение с маршрутом по умолчанию",
                              "Any connection with a default route"};
constexpr Bilingual kMetered{"Лимитные соединения", "Metered connections"};
constexpr Bilingual kInterface{"Интерфейс %1", "Interface %1"};
constexpr Bilingual kAsInFile{"Как задано в kalvine.ini", "As set in kalvine.ini"};

// A profile is stored by its name where the name reads back as itself: one
// of its own, without the list's separator or what the file would cut.
QString storedName(const NetworkLinks::Profile &profile,
                   const QList<NetworkLinks::Profile> &profiles)
{
    // A plain name is non-empty, has no leading or trailing blanks and contains none of , ; = [ ].
    // For example, a single profile named Home is stored as Home, while two profiles both named
    // Work are each stored by uuid.
    const bool plain = !profile.id.isEmpty() && profile.id == profile.id.trimmed()
                       && !profile.id.contains(QRegularExpression(QStringLiteral("[,;=\\[\\]]")));
    const auto sameName = [&profile](const NetworkLinks::Profile &p) { return p.id == profile.id; };
    return plain && std::count_if(profiles.begin(), profiles.end(), sameName) == 1 ? profile.id
                                                                                     : profile.uuid;
}

bool sameKeys(const CountedLinks::Choice &choice, const StoredSettings &settings)
{
    return choice.link == settings.link && choice.metered == settings.metered
           && choice.connections == settings.connections;
}

} // namespace

namespace CountedLinks {

Choices choices(const QList<NetworkLinks::Profile> &profiles, const QStringList &interfaces,
                const StoredSettings &settings, bool russian)
{
    Choices result;
    // Two fixed entries come first: all keys empty for any default route, then Metered alone.
    result.list.append({kAnyRoute.text(russian), {}, false, {}});
    result.list.append({kMetered.text(russian), {}, true, {}});
    for (const NetworkLinks::Profile &profile : profiles) {
        const QString key = storedName(profile, profiles);
        // The entry's key comes from storedName(). When the settings hold only this profile under
        // its other name, the key is switched to the settings' own list so sameKeys() below
        // matches it, for example a file naming the uuid of a plainly named profile.
        result.list.append({profile.id + QStringLiteral(" (") + typeName(profile.type, russian)
                                + u')',
                            {}, false, {key}});
        // A profile the file names by the other of its two names is the same choice.
        if (settings.link.isEmpty() && !settings.metered && settings.connections.size() == 1
            && (settings.connections.first() == profile.id
                || settings.connections.first().compare(profile.uuid, Qt::CaseInsensitive) == 0))
            result.list.last().connections = settings.connections;
    }
    // Each interface offered becomes an entry that sets Link alone.
    for (const QString &name : interfaces)
        result.list.append({kInterface.text(russian).arg(name), name, false, {}});
    // The first entry whose three keys equal the settings becomes current, and a later entry with
    // the same keys is never marked.
    for (int i = 0; i < result.list.size(); ++i) {
        if (sameKeys(result.list.at(i), settings)) {
            result.current = int(i);
            return result;
        }
    }
    // When no entry matched, the settings' keys are kept as a last entry, so the current entry
    // carries them exactly.
    result.list.append({kAsInFile.text(russian), settings.link, settings.metered,
                        settings.connections});
    result.current = int(result.list.size() - 1);
    return result;
}


bool anyDefaultRoute(const StoredSettings &settings)
{
    // Nothing counts as chosen only when all three keys are empty or false.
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
        // With nothing chosen, a connection is ended if it is metered or of a dial-up kind in the
        // table: an unmetered Wi-Fi stays up, an unmetered gsm link is ended. Otherwise the rules
        // of counted() apply, plus the connection on Link's interface.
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
        // Connections with no interface name are left out.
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
