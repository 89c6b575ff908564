#pragma once

#include "platform/Ussd.h"

#include <QDBusConnection>
#include <QTimer>

#include <functional>

class QDBusError;
class QDBusMessage;
class QDBusPendingCallWatcher;

// USSD through ModemManager (its Modem3gpp.Ussd interface) on the bus it is
// given, through QtDBus, never blocking: the session's state is read first
// (another client's session makes the modem busy), then Initiate waits for
// the network while the program runs on. A reply that leaves the session
// waiting for the user's choice is a menu: the program offers none, so the
// session is cancelled, as it is when the network stays silent too long.
class MmUssd final : public Ussd
{
    Q_OBJECT

public:
    explicit MmUssd(const QDBusConnection &bus, QObject *parent = nullptr);

    bool request(const QString &modemPath, const QString &code) override;
    bool busy() const override { return m_step != Step::Idle; }

    // What a D-Bus error from ModemManager or the bus means for the user.
    static UssdAnswer::Outcome outcomeOf(const QString &errorName, const QString &message);

private:
    enum class Step {
        Idle,
        Asking,     // reading the session's state, initiating, reading it again
        Cancelling, // the answer is known; it is told once the session is closed
    };

    void readState(const std::function<void(uint)> &then);
    void initiate();
    void cancel(UssdAnswer::Outcome outcome);
    void timedOut();
    // Ends with the service's error, as outcomeOf() reads it or as given.
    void fail(const QDBusError &error);
    void fail(const QDBusError &error, UssdAnswer::Outcome outcome);
    void finish(UssdAnswer::Outcome outcome);
    // finish() from the event loop, so that answered() never comes from
    // within request().
    void finishLater(UssdAnswer::Outcome outcome);
    // Calls the service; `then` runs only if the reply belongs to the
    // request still going on and at the same step.
    void send(const QDBusMessage &message, int timeout,
              const std::function<void(const QDBusPendingCallWatcher &)> &then);

    QDBusConnection m_bus;
    QTimer m_timer;
    Step m_step = Step::Idle;
    // Counts the requests: a reply that comes after its request ended is dropped.
    quint64 m_generation = 0;
    bool m_initiated = false; // Initiate was sent: there is a session to cancel
    QString m_path;
    UssdAnswer m_answer;
};
