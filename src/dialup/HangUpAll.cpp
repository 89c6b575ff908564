#include "dialup/HangUpAll.h"

QStringList HangUpAll(DialUp &dialUp, const QStringList &leave)
{
    QStringList refused;
    QList<DialUp::Connection> connections;
    if (!dialUp.enumerate(connections))
        return refused;
    // One pass over the list as it was read: a line that goes meanwhile is
    // already what the user asked for.
    const qsizetype count = connections.size();
    for (qsizetype i = 0; i < count; ++i) {
        const DialUp::Connection &connection = connections.at(i);
        if (connection.name.isEmpty() || leave.contains(connection.name))
            continue;
        if (!dialUp.hangUp(connection))
            refused.append(connection.name);
    }
    return refused;
}
