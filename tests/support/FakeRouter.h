#pragma once

#include "platform/Router.h"

#include <QTimer>

// A router whose answers the test sets ahead: the readings come one by one
// from `readings` (the last one again when the list runs out), always from
// the event loop, as the real client's do. `hold` keeps a reading back, as a
// hung router would, until release().
class FakeRouter final : public Router
{
public:
    using Router::Router;

    void discover() override
    {
        ++discoveries;
        QTimer::singleShot(0, this, [this] { emit discovered(found); });
    }

    void use(const Location &l, const QString &w) override
    {
        location = l;
        wan = w;
    }

    bool read() override
    {
        if (m_pending)
            return false;
        m_pending = true;
        ++reads;
        if (!hold)
            QTimer::singleShot(0, this, [this] { release(); });
        return true;
    }

    // Answers the reading held back, if any.
    void release()
    {
        if (!m_pending)
            return;
        m_pending = false;
        const Reading r = readings.size() > 1 ? readings.takeFirst() : readings.value(0);
        emit readingReady(r);
    }

    QList<Location> found;
    QList<Reading> readings;
    Location location;
    QString wan;
    bool hold = false;
    int discoveries = 0;
    int reads = 0;

private:
    bool m_pending = false;
};
