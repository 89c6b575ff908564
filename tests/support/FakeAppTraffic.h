#pragma once

#include "platform/AppTraffic.h"

#include <QList>

// The counting service as the test answers it: every request is recorded,
// and the one going on stays open until the test answers it.
class FakeAppTraffic final : public AppTraffic
{
public:
    using AppTraffic::AppTraffic;

    bool request(const QStringList &interfaces) override
    {
        if (m_busy)
            return false;
        m_busy = true;
        requests.append(interfaces);
        return true;
    }

    bool busy() const override { return m_busy; }

    // Ends the request going on with this reply; without one nothing
    // happens, as no reply comes unasked.
    void answer(const AppTrafficReply &reply)
    {
        if (!m_busy)
            return;
        m_busy = false;
        emit answered(reply);
    }

    void answerRows(const QList<AppTrafficRow> &rows, quint64 countingSince = 1)
    {
        answer({AppTrafficReply::Status::Counted, rows, countingSince, {}});
    }

    void answerUnavailable(AppTrafficReply::Status status, const QString &error = QString())
    {
        answer({status, {}, 0, error});
    }

    // The caller went away: its request is never answered.
    void forget() { m_busy = false; }

    QList<QStringList> requests; // the interfaces of each request, in order

private:
    bool m_busy = false;
};
