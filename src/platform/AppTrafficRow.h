#pragma once

#include <QString>
#include <QtGlobal>

// The bytes one program of one cgroup moved on one interface since the
// counting service started. The row whose cgroup is "other" holds the rest
// of the interface's counted bytes: other users' programs, and cgroups gone
// before the service first saw them. Qt Core alone: the counting service,
// which runs as root, shares this with the meter and nothing else.
struct AppTrafficRow
{
    QString cgroup;    // path below the cgroup v2 root ("/user.slice/.../app-x.scope"), or "other"
    QString program;   // the name of the program that made the socket, up to 15 bytes; empty when unknown
    QString interface; // as it was asked
    quint64 received = 0;
    quint64 sent = 0;

    bool operator==(const AppTrafficRow &) const = default;
};
