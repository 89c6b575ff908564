#pragma once

#include <QList>
#include <QString>

// The system's active dial-up connections, listed and hung up.
class DialUp
{
public:
    struct Connection
    {
        qint64 handle = 0; // what hangUp() needs
        QString name;      // the connection's entry name; may be empty
    };

    virtual ~DialUp() = default;

    // The active connections in the system's order; false when they could
    // not be listed.
    virtual bool enumerate(QList<Connection> &connections) = 0;
    // Starts hanging up one connection; it does not wait for the line to go.
    // False when the system refused (the line belongs to another user); a
    // line already gone is no failure.
    virtual bool hangUp(const Connection &connection) = 0;
};
