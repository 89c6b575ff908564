#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// The bytes one program of one cgroup moved on one interface since the
// counting service started. The row whose cgroup is "other" holds the rest
// of the interface's counted bytes: other users' programs, and cgroups gone
// before the service first saw them.
struct AppTrafficRow
{
    QString cgroup;    // path below the cgroup v2 root ("/user.slice/.../app-x.scope"), or "other"
    QString program;   // the name of the program that made the socket, up to 15 bytes
    QString interface; // as it was asked
    quint64 received = 0;
    quint64 sent = 0;

    bool operator==(const AppTrafficRow &) const = default;
};

// How one request for the counts ended.
struct AppTrafficReply
{
    Q_GADGET

public:
    enum class Status {
        Counted,      // rows holds the counts
        NotInstalled, // no counting service on the system bus, or no system bus
        NotAllowed,   // the bus or the service refused this user
        NoBpf,        // the service runs but the kernel would not count (no eBPF, no cgroup v2)
        Failed,       // anything else: error holds the service's words
    };
    Q_ENUM(Status)

    Status status = Status::Counted;
    QList<AppTrafficRow> rows;
    // When the service started counting (microseconds since the epoch): a
    // later value means the counts started again from zero.
    quint64 countingSince = 0;
    QString error;

    bool operator==(const AppTrafficReply &) const = default;
};

// Asks the counting service how many bytes each program moved on the given
// interfaces. The answer comes later through answered(), always once a
// request: the meter never waits for a service.
class AppTraffic : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts asking; false, and nothing starts, while a request is going on.
    virtual bool request(const QStringList &interfaces) = 0;
    virtual bool busy() const = 0;

signals:
    void answered(const AppTrafficReply &reply);
};
