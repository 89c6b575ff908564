#pragma once

#include "platform/NetworkLinks.h"

// Connections the test sets by hand. deactivate() records the request and,
// unless told to refuse, takes the connection out of the activated ones, as
// the service does once the link is down.
class FakeNetworkLinks final : public NetworkLinks
{
public:
    using NetworkLinks::NetworkLinks;

    bool available() const override { return present; }
    QList<Active> activated() const override { return present ? active : QList<Active>(); }
    void requestProfiles() override { emit profilesReady(saved); }
    void deactivate(const Active &connection) override
    {
        deactivated.append(connection);
        if (!refusal.isEmpty()) {
            emit deactivationFailed(connection.id, refusal);
            return;
        }
        active.removeIf([&](const Active &a) { return a.path == connection.path; });
        emit changed();
    }

    void set(const QList<Active> &connections)
    {
        active = connections;
        emit changed();
    }

    bool present = true;
    QList<Active> active;
    QList<Profile> saved;
    QString refusal; // not empty: every deactivation is refused with it
    QList<Active> deactivated;
};
