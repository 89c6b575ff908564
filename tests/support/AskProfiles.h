#pragma once

#include "platform/NetworkLinks.h"

#include <QSignalSpy>
#include <QTest>

// The saved profiles as the links answer them: asked, then waited for. An
// answer that never comes gives a list with one empty profile, which no
// comparison takes for a real answer.
inline QList<NetworkLinks::Profile> askProfiles(NetworkLinks &links, int waitMs = 10000)
{
    QSignalSpy ready(&links, &NetworkLinks::profilesReady);
    links.requestProfiles();
    if (ready.isEmpty() && !ready.wait(waitMs))
        return {NetworkLinks::Profile()};
    return ready.first().first().value<QList<NetworkLinks::Profile>>();
}
