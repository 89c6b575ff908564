#pragma once

#include "platform/AppTrafficRow.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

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
    // Bytes on the interfaces asked that found no count of their own (the
    // kernel's map was full for their user) and are in "other" for that.
    quint64 overflow = 0;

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
