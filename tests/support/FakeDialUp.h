#pragma once

#include "dialup/DialUp.h"

#include <QStringList>

// Lists what the test sets and records every hang-up it is asked for. With
// dropOnHangUp a connection leaves the list once hung up, as a line does
// when it has gone; without it the line is still going at the next listing.
class FakeDialUp final : public DialUp
{
public:
    bool enumerate(QList<Connection> &connections) override
    {
        ++enumerations;
        connections = active;
        return listable;
    }

    bool hangUp(const Connection &connection) override
    {
        hungUp.append(connection);
        if (refused.contains(connection.name))
            return false;
        if (dropOnHangUp)
            active.removeIf([&](const Connection &c) { return c.handle == connection.handle; });
        return true;
    }

    QList<Connection> active;
    bool listable = true; // false: enumerate() fails, whatever it filled in
    bool dropOnHangUp = false;
    QStringList refused; // the names whose hang-up the system refuses
    int enumerations = 0;
    QList<Connection> hungUp;
};
