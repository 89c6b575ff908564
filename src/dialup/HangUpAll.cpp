#include "dialup/HangUpAll.h"

void HangUpAll(DialUp &dialUp)
{
    QList<DialUp::Connection> connections;
    if (!dialUp.enumerate(connections))
        return;
    // One pass over the list as it was read: a line that goes meanwhile is
    // already what the user asked for, and a failed hang-up has no remedy here.
    const qsizetype count = connections.size();
    for (qsizetype i = 0; i < count; ++i) {
        const DialUp::Connection &connection = connections.at(i);
        if (!connection.name.isEmpty())
            dialUp.hangUp(connection);
    }
}
