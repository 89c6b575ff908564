#pragma once

#include "platform/Ussd.h"

#include <QList>

// USSD as the test answers it: every request is recorded, and the one going
// on stays open until the test gives its answer, so a window can be checked
// while it waits as well as after.
class FakeUssd final : public Ussd
{
public:
    struct Request
    {
        QString modemPath;
        QString code;
        int timeout = 0; // the timeout in force when it was made
        bool operator==(const Request &) const = default;
    };

    using Ussd::Ussd;

    bool request(const QString &modemPath, const QString &code) override
    {
        if (m_busy)
            return false;
        m_busy = true;
        requests.append({modemPath, code, timeout()});
        return true;
    }

    bool busy() const override { return m_busy; }

    // Ends the request going on with this answer, as it is. Without a
    // request nothing happens, as no answer comes unasked.
    void answer(const UssdAnswer &answer)
    {
        if (!m_busy)
            return;
        m_busy = false;
        emit answered(answer);
    }

    // The same, with the request's own code.
    void answer(UssdAnswer::Outcome outcome, const QString &text = QString(),
                const QString &error = QString())
    {
        if (m_busy)
            answer(UssdAnswer{requests.last().code, outcome, text, error});
    }

    QList<Request> requests;

private:
    bool m_busy = false;
};
