#pragma once

#include <QString>
#include <QStringList>

// Answers the strip's once-a-second question: is the machine on line?
class ConnectionProbe
{
public:
    virtual ~ConnectionProbe() = default;

    // link empty: on line while a default route leads through an interface,
    // other than loopback, that is up. link naming an interface: on line
    // while that interface exists and is up, whatever the routes say.
    virtual bool isOnLine(const QString &link) = 0;

    // The network interfaces there are now, loopback left out, by name: the
    // ones a user may name as the paid link.
    virtual QStringList interfaces() = 0;

    // The interfaces a default route leads through now: what carries a
    // connection counted by its default route.
    virtual QStringList defaultRouteInterfaces() const = 0;
};
