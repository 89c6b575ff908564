#pragma once

// One reading of a router, waited for in the event loop, with the longest
// pause of a 20 ms timer meanwhile: a client that blocks shows as a pause.
#include "platform/Router.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QtDebug>

struct RouterReading
{
    Router::Reading reading;
    QList<Router::Description> described; // what came with it
    qint64 longestPauseMs = 0;
    bool came = false;

    static RouterReading of(Router &router, int waitMs = 15000)
    {
        RouterReading out;
        QSignalSpy ready(&router, &Router::readingReady);
        const auto described = QObject::connect(
            &router, &Router::described, &router,
            [&out](const Router::Description &d) { out.described.append(d); });
        QElapsedTimer since;
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout, &beat,
                         [&] { out.longestPauseMs = qMax(out.longestPauseMs, since.restart()); });
        beat.start(20);
        since.start();
        out.came = router.read() && ready.wait(waitMs);
        QObject::disconnect(described);
        if (!out.came) {
            qWarning("no reading came");
            return out;
        }
        out.longestPauseMs = qMax(out.longestPauseMs, since.elapsed());
        out.reading = ready.takeFirst().at(0).value<Router::Reading>();
        return out;
    }
};
