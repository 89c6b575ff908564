#pragma once

#include "platform/Modems.h"
#include "platform/NetworkLinks.h"
#include "settings/StoredSettings.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class ConnectionProbe;
class Notifier;

// What is paid for: whether the chosen link is up, its name and interfaces,
// and the modem whose network it runs on, with its roaming told to the user
// once per change.
class CountedLink : public QObject
{
    Q_OBJECT

public:
    CountedLink(ConnectionProbe &probe, NetworkLinks &links, Modems &modems, Notifier &notifier,
                QObject *parent = nullptr);

    // Any default route when nothing is chosen; otherwise the interface Link
    // names, or a connection Metered or Connection counts: any of them.
    bool up(const StoredSettings &settings) const;
    // The interfaces that carry the connection: the network manager's
    // counted connections', or Link's, or those the default routes lead
    // through.
    QStringList interfaces(const StoredSettings &settings) const;

    // The history's names for what is paid for: the interface and the
    // manager's connection, or the interface Link names when no manager
    // holds it.
    struct Names
    {
        QString link;
        QString connection;
    };
    Names names(const StoredSettings &settings) const;

    // The modem whose network is paid for: the user's choice, else the modem
    // of the counted mobile connection (of any mobile connection off line),
    // else, where the network manager cannot tell, or off line, the only
    // modem there is. Nothing without a modem.
    std::optional<Modems::Modem> modem(const StoredSettings &settings, bool onLine) const;
    // Whether the counted modem, as found now, roams. During a connection a
    // modem searching for a network, or gone for a moment, keeps the prices
    // it had; a connection that begins without a modem is at home. Each
    // change is told once, saying which of the plan's prices apply.
    bool roaming(const std::optional<Modems::Modem> &modem, const MobilePlan &plan, bool russian,
                 bool begins = false);

private:
    void tellRoaming(const Modems::Modem &modem, bool roaming, const MobilePlan &plan,
                     bool russian);

    ConnectionProbe &m_probe;
    NetworkLinks &m_links;
    Modems &m_modems;
    Notifier &m_notifier;
    // Whether the counted modem roams, as last told to the user.
    bool m_roaming = false;
};
