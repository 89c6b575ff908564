#pragma once

#include "history/ConnectionRecord.h"
#include "platform/AppTraffic.h"
#include "values/AppMoney.h"

#include <QMap>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

// What each program moved on the counted connection, from the counting
// service's answers, and its share of the connection's data money. The
// service counts from when it started; a connection's bytes are the
// difference from its counts when the connection began. Nothing here waits:
// the meter asks, goes on, and the answer is booked when it comes. A
// service that stops and starts again counts from zero: what it counted
// before is kept, so only what moved while it was away is lost.
class AppUsage : public QObject
{
    Q_OBJECT

public:
    // The desktop entry's name of an application id, in the interface
    // language; empty when there is none.
    using DisplayName = std::function<QString(const QString &appId)>;

    explicit AppUsage(AppTraffic &service, QObject *parent = nullptr);

    void setDisplayName(DisplayName name) { m_displayName = std::move(name); }

    // Where the bytes moving now belong: the part of the connection, and
    // whether they are paid for (see AppMoney).
    struct Slice
    {
        int part = 0;
        bool paid = true;
        bool operator==(const Slice &) const = default;
    };

    // A connection began at `started` on these interfaces: the service's
    // counts now are its zero. An ended connection not finished yet keeps
    // the programs booked at its end.
    void begin(const QDateTime &started, const QStringList &interfaces, Slice now);
    // Asks for the counts unless a request is going on. The bytes since the
    // last answer belong where they moved: a change of slice asks at once,
    // so that the bytes before it stay in the slice they moved in.
    void ask(Slice now);
    // The connection is over as `ended` was booked: the service is asked
    // once more, and finished() gives the row with what its programs moved
    // up to then, their money shared from `partMoney`, unless another
    // connection begins first.
    void end(const ConnectionRecord &ended, const QList<qint64> &partMoney);

    // The counted connection's programs as last answered, their money
    // shared from each part's data money; empty off line.
    QList<AppUsageRecord> records(const QList<qint64> &partMoney) const;
    // How the last request ended; NotInstalled before any.
    AppTrafficReply::Status status() const { return m_status; }
    // The service's words when the last request Failed.
    QString error() const { return m_error; }

signals:
    // The last answer for an ended connection: its row with its programs.
    void finished(const ConnectionRecord &ended);

private:
    using Key = std::pair<QString, QString>; // cgroup, program

    struct Counts
    {
        qint64 received = 0;
        qint64 sent = 0;
    };

    // One connection's counting.
    struct Counting
    {
        quint64 started = 0; // microseconds since the epoch
        QStringList interfaces;
        bool based = false;
        quint64 countingSince = 0;
        QMap<Key, Counts> base;    // the service's counts when it began
        QMap<Key, Counts> carried; // counted before the service started again
        QMap<Key, Counts> counted; // since it began, as last answered
        QMap<Key, QList<AppMoney::Bytes>> slices; // by part
        Slice now;                 // the slice of the bytes since the last answer
    };

    struct Ended
    {
        Counting counting;
        ConnectionRecord row;
        QList<qint64> partMoney;
    };

    void request(bool forEnded);
    void answered(const AppTrafficReply &reply);
    static void book(Counting &counting, const AppTrafficReply &reply, Slice slice);
    QList<AppUsageRecord> recordsOf(const Counting &counting, const QList<qint64> &partMoney) const;

    AppTraffic &m_service;
    DisplayName m_displayName;
    std::optional<Counting> m_current;
    std::optional<Ended> m_ended;
    // What the request going on is for: the ended connection, or the
    // counted one, which serial tells apart from a later one.
    struct Asked
    {
        bool forEnded = false;
        quint64 serial = 0;
        Slice slice;
    };
    std::optional<Asked> m_asked;
    quint64 m_serial = 0;
    // The ended connection waits for the request going on, then asks.
    bool m_endWaits = false;
    AppTrafficReply::Status m_status = AppTrafficReply::Status::NotInstalled;
    QString m_error;
};
