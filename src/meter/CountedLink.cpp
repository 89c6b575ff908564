/*
 * Answers, from the settings, the connection probe, the network manager's activated connections
 * and the modem list, what the user pays for: whether it is up, its names, its interfaces and its
 * modem. roaming() takes a modem in the form modem() returns it. It keeps the last roaming state
 * in m_roaming and sends a notice in the user's language through tellRoaming() only when that
 * state flips. Passing begins at a connection's start lets a start without a modem reset the state
 * to home.
 */
#include "meter/CountedLink.h"

#include "meter/CountedLinks.h"
#include "platform/Bilingual.h"
#include "platform/ConnectionProbe.h"
#include "platform/Notifier.h"
#include "values/Money.h"

namespace {

// The counted modem started or stopped roaming: which prices the user pays.
constexpr Bilingual kRoamingPrices{"Роуминг: %1. Действуют цены роуминга: %2 за час, %3 за мегабайт.",
                                   "Roaming: %1. Roaming prices apply: %2 an hour, %3 a megabyte."};
constexpr Bilingual kRoamingHomePrices{
    "Роуминг: %1. Цены роуминга не заданы: действуют домашние цены.",
    "Roaming: %1. No roaming price is set: the home prices apply."};
constexpr Bilingual kRoamingEnds{"Домашняя сеть: %1. Роуминг закончился.",
                                 "Home network: %1. Roaming has ended."};

const QString kTitle = QStringLiteral("Kalvine");

} // namespace

CountedLink::CountedLink(ConnectionProbe &probe, NetworkLinks &links, Modems &modems,
                         Notifier &notifier, QObject *parent)
    : QObject(parent)
    , m_probe(probe)
    , m_links(links)
    , m_modems(modems)
    , m_notifier(notifier)
{
}

bool CountedLink::up(const StoredSettings &s) const
{
    // With nothing chosen, only the probe decides, asked with an empty interface name.
    if (CountedLinks::anyDefaultRoute(s))
        return m_probe.isOnLine(QString());
    // Link is asked of the probe first, since its interface may be up without the manager holding
    // it. Failing that, any manager connection counted by Metered or Connection makes the link up.
    if (!s.link.isEmpty() && m_probe.isOnLine(s.link))
        return true;
    return !CountedLinks::counted(s, m_links.activated()).isEmpty();
}

CountedLink::Names CountedLink::names(const StoredSettings &s) const
{
    const QList<NetworkLinks::Active> activated = m_links.activated();
    const QList<NetworkLinks::Active> counted = CountedLinks::counted(s, activated);
    // When several manager connections count, the first in the manager's order supplies both
    // names.
    if (!counted.isEmpty())
        return {counted.first().interface, counted.first().id};
    // Both names start as Link's interface. The connection name becomes the id of a manager
    // connection on that interface, and the last match wins because the loop does not stop.
    Names names{s.link, s.link};
    for (const NetworkLinks::Active &connection : activated) {
        if (!s.link.isEmpty() && connection.interface == s.link)
            names.connection = connection.id;
    }
    return names;
}

QStringList CountedLink::interfaces(const StoredSettings &s) const
{
    QStringList interfaces;
    for (const NetworkLinks::Active &connection : CountedLinks::counted(s, m_links.activated()))
        interfaces.append(connection.interface);
    if (!s.link.isEmpty())
        interfaces.append(s.link);
    // With nothing chosen, the counted list and Link are both empty, so the default routes'
    // interfaces become the whole answer.
    if (CountedLinks::anyDefaultRoute(s))
        interfaces = m_probe.defaultRouteInterfaces();
    // Loopback and empty names are dropped and repeats removed. For example, Link set to ppp0
    // together with a counted manager connection on ppp0 gives ppp0 once.
    interfaces.removeAll(QStringLiteral("lo"));
    interfaces.removeAll(QString());
    interfaces.removeDuplicates();
    return interfaces;
}

std::optional<Modems::Modem> CountedLink::modem(const StoredSettings &s, bool onLine) const
{
    const QList<Modems::Modem> all = m_modems.modems();
    if (all.isEmpty())
        return std::nullopt;
    // A modem named in the settings decides alone, whether on line or not.
    if (!s.mobile.modem.isEmpty())
        return modems::counted(all, QString(), s.mobile.modem);
    // Off line the filter is empty and no connection is skipped, so any activated connection with
    // a modem can supply it.
    const QStringList counted = onLine ? interfaces(s) : QStringList();
    bool paidElsewhere = false;
    for (const NetworkLinks::Active &connection : m_links.activated()) {
        if (onLine && !counted.contains(connection.interface))
            continue;
        // The first connection in the manager's order that has a modem path decides.
        if (!connection.modemPath.isEmpty())
            return modems::counted(all, connection.modemPath, connection.modemId);
        // On line through a link the network manager holds without a
        // modem: no modem is paid for.
        paidElsewhere = paidElsewhere || onLine;
    }
    // Only on line can a counted connection without a modem rule out the fallback. Off line the
    // loop never sets paidElsewhere.
    if (paidElsewhere)
        return std::nullopt;
    return modems::counted(all, QString(), QString());
}

bool CountedLink::roaming(const std::optional<Modems::Modem> &modem, const MobilePlan &plan,
                          bool russian, bool begins)
{
    // A link without a modem (Wi-Fi, a cable) is never abroad.
    if (!modem && begins)
        m_roaming = false;
    if (!modem)
        return m_roaming;
    // Any registration other than Home or Roaming leaves the last state unchanged and sends no
    // notice.
    if (modem->registration != Modems::Registration::Home
        && modem->registration != Modems::Registration::Roaming)
        return m_roaming;
    const bool roaming = modem->registration == Modems::Registration::Roaming;
    // A notice goes out only on a change, so ticks in the same state stay quiet.
    if (roaming != m_roaming) {
        m_roaming = roaming;
        tellRoaming(*modem, roaming, plan, russian);
    }
    return m_roaming;
}

void CountedLink::tellRoaming(const Modems::Modem &modem, bool roaming, const MobilePlan &plan,
                              bool russian)
{
    // The operator's name, or its code when the modem gives no name.
    const QString network = modem.operatorName.isEmpty() ? modem.operatorCode : modem.operatorName;
    QString text;
    if (!roaming) {
        text = kRoamingEnds.text(russian).arg(network);
    } else if (plan.roamingPerHour || plan.roamingPerMB) {
        // The roaming price not set costs nothing.
        text = kRoamingPrices.text(russian).arg(network,
                                                Money::moneyText(plan.roamingPerHour.value_or(0)),
                                                Money::moneyText(plan.roamingPerMB.value_or(0)));
    } else {
        // Without a roaming tariff the home prices go on abroad.
        text = kRoamingHomePrices.text(russian).arg(network);
    }
    m_notifier.notify(kTitle, text);
}
