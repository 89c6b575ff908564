#pragma once

#include <QString>
#include <QtGlobal>

// One key of the kernel's counting map with its bytes, as the service reads it.
struct CountEntry
{
    quint64 netns = 0; // the socket's network namespace cookie; 0 when unknown
    quint64 cgroup = 0; // 0: no cgroup, counted as other
    quint32 ifindex = 0;
    QString program;
    quint64 received = 0;
    quint64 sent = 0;
    uint uid = 0; // who made the socket
};
