#pragma once

#include <QObject>
#include <QString>

// How one USSD request ended.
struct UssdAnswer
{
    Q_GADGET

public:
    enum class Outcome {
        Replied,       // the operator answered: text
        NoModem,       // no such modem, or no modem service at all
        Busy,          // another USSD session of the modem is going on
        TimedOut,      // no answer in time; the session was cancelled
        NotAuthorized, // the system's policy refused USSD to this user
        NetworkError,  // the modem or the network refused: error
        Menu,          // the network asked for a choice; the session was cancelled: text
    };
    Q_ENUM(Outcome)

    QString code;                      // as it was asked: "*100#"
    Outcome outcome = Outcome::Replied;
    QString text;                      // the operator's text (also a menu's)
    QString error;                     // the service's own words when it failed

    bool operator==(const UssdAnswer &) const = default;
};

// Asks the operator through a modem with a USSD code (the balance is
// "*100#" with many) and tells the answer. The request runs in the
// background, since the network may take many seconds and the strip never
// waits; a modem carries one session at a time, so there is one request at
// a time.
class Ussd : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultTimeout = 30000;

    using QObject::QObject;

    // Starts asking; answered() follows, always, once. False, and nothing
    // starts, while a request is still going on.
    virtual bool request(const QString &modemPath, const QString &code) = 0;
    // From request() until answered().
    virtual bool busy() const = 0;

    // How long a request may wait for the network, in milliseconds; it takes
    // effect from the next request.
    void setTimeout(int ms) { m_timeout = ms; }
    int timeout() const { return m_timeout; }

signals:
    void answered(const UssdAnswer &answer);

private:
    int m_timeout = kDefaultTimeout;
};
