#pragma once

#include "platform/NetworkLinks.h"
#include "settings/StoredSettings.h"

#include <QList>
#include <QStringList>

// Which connections the user pays for, as rules on the settings' Link,
// Metered and Connection and on the network manager's activated connections.
namespace CountedLinks {

// Nothing is chosen: any default route counts, as it always did.
bool anyDefaultRoute(const StoredSettings &settings);

// The activated connections that count by Metered or Connection (Link is
// the probe's to answer: an interface may be up without a manager).
QList<NetworkLinks::Active> counted(const StoredSettings &settings,
                                    const QList<NetworkLinks::Active> &activated);

// What Disconnect ends through the network manager. With Connection or
// Metered: the connections that count; with Link: the one on that
// interface; with nothing chosen: the dial-up kinds and every metered one,
// never a free home network.
QList<NetworkLinks::Active> toHangUp(const StoredSettings &settings,
                                     const QList<NetworkLinks::Active> &activated);

// The interfaces the manager holds: a pppd there is the manager's to end,
// never ours, or the manager would dial again.
QStringList managedInterfaces(const QList<NetworkLinks::Active> &activated);

// One entry of the user's choice of what is counted, and the keys it sets.
struct Choice
{
    QString text;
    QString link;
    bool metered = false;
    QStringList connections;
};

struct Choices
{
    QList<Choice> list;
    int current = 0; // the entry the settings hold now
};

// Any connection with a default route, the metered connections, each saved
// profile by name and kind, each interface; and, when the settings hold
// something none of these is (a file edited by hand), that as it stands.
Choices choices(const QList<NetworkLinks::Profile> &profiles, const QStringList &interfaces,
                const StoredSettings &settings, bool russian);

// The kind of a connection in the user's words, for the choice of what is
// counted ("mobile broadband", "Wi-Fi"); the type itself when unknown.
QString typeName(const QString &type, bool russian);

} // namespace CountedLinks
