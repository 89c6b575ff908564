#include "meter/AppUsage.h"

#include "values/AppScope.h"

#include <algorithm>

AppUsage::AppUsage(AppTraffic &service, QObject *parent)
    : QObject(parent)
    , m_service(service)
{
    connect(&m_service, &AppTraffic::answered, this, &AppUsage::answered);
}

void AppUsage::begin(const QDateTime &started, const QStringList &interfaces, Slice now)
{
    Counting counting;
    counting.started = quint64(std::max<qint64>(0, started.toMSecsSinceEpoch())) * 1000;
    counting.interfaces = interfaces;
    counting.now = now;
    m_current = counting;
    ++m_serial;
    // An answer from now on would count this connection's bytes as the
    // ended one's: that keeps what was booked at its end.
    m_ended.reset();
    // A request still going on for the connection before asks for this one
    // when its answer comes.
    if (!m_service.busy())
        request(false);
}

void AppUsage::ask(Slice now)
{
    if (!m_current)
        return;
    if (!m_service.busy())
        request(false);
    m_current->now = now;
}

void AppUsage::end(const ConnectionRecord &ended, const QList<qint64> &partMoney)
{
    if (!m_current)
        return;
    m_ended = Ended{*m_current, ended, partMoney};
    m_current.reset();
    // A request going on for this connection is answered late enough to
    // be its last.
    if (m_asked && !m_asked->forEnded && m_asked->serial == m_serial) {
        m_asked->forEnded = true;
        return;
    }
    if (!m_service.busy())
        request(true);
}

void AppUsage::request(bool forEnded)
{
    const Counting &counting = forEnded ? m_ended->counting : *m_current;
    if (counting.interfaces.isEmpty() || !m_service.request(counting.interfaces))
        return;
    m_asked = Asked{forEnded, m_serial, counting.now};
}

void AppUsage::answered(const AppTrafficReply &reply)
{
    if (!m_asked)
        return;
    const Asked asked = *m_asked;
    m_asked.reset();
    m_status = reply.status;
    m_error = reply.error;
    const bool counted = reply.status == AppTrafficReply::Status::Counted;
    if (asked.forEnded && m_ended) {
        Ended ended = *m_ended;
        m_ended.reset();
        if (counted) {
            book(ended.counting, reply, asked.slice);
            ended.row.apps = recordsOf(ended.counting, ended.partMoney);
            emit finished(ended.row);
        }
    } else if (!asked.forEnded && m_current && asked.serial == m_serial && counted) {
        book(*m_current, reply, asked.slice);
    }
    // A connection that began while the service was asked for another still
    // needs its zero; an ended one still needs its last counts. One whose
    // own request got no counts waits for the meter's next ask: asking at
    // once would ask again as fast as a bus without the service says no.
    if (m_service.busy())
        return;
    const bool askedForCurrent = !asked.forEnded && asked.serial == m_serial;
    if (m_ended)
        request(true);
    else if (m_current && !m_current->based && !askedForCurrent)
        request(false);
}

void AppUsage::book(Counting &counting, const AppTrafficReply &reply, Slice slice)
{
    QMap<Key, Counts> now;
    for (const AppTrafficRow &row : reply.rows) {
        if (!counting.interfaces.contains(row.interface))
            continue;
        Counts &counts = now[Key{row.cgroup, row.program}];
        counts.received += qint64(std::min<quint64>(row.received, INT64_MAX / 4));
        counts.sent += qint64(std::min<quint64>(row.sent, INT64_MAX / 4));
    }
    if (!counting.based || reply.countingSince != counting.countingSince) {
        // The service started counting again from zero: what it counted for
        // this connection before stays.
        if (counting.based)
            counting.carried = counting.counted;
        const bool first = !counting.based;
        counting.based = true;
        counting.countingSince = reply.countingSince;
        // A service that started counting after the connection began counted
        // nothing but this connection's bytes.
        counting.base = reply.countingSince >= counting.started ? QMap<Key, Counts>() : now;
        if (first && !counting.base.isEmpty())
            return;
    }
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const Counts base = counting.base.value(it.key());
        const Counts carried = counting.carried.value(it.key());
        const Counts total{carried.received + std::max<qint64>(0, it->received - base.received),
                           carried.sent + std::max<qint64>(0, it->sent - base.sent)};
        Counts &last = counting.counted[it.key()];
        const qint64 moved = std::max<qint64>(0, total.received - last.received)
                             + std::max<qint64>(0, total.sent - last.sent);
        last = {std::max(last.received, total.received), std::max(last.sent, total.sent)};
        if (moved == 0)
            continue;
        QList<AppMoney::Bytes> &parts = counting.slices[it.key()];
        if (parts.size() <= slice.part)
            parts.resize(slice.part + 1);
        parts[slice.part].all += moved;
        if (slice.paid)
            parts[slice.part].paid += moved;
    }
}

QList<AppUsageRecord> AppUsage::records(const QList<qint64> &partMoney) const
{
    return m_current ? recordsOf(*m_current, partMoney) : QList<AppUsageRecord>();
}

QList<AppUsageRecord> AppUsage::recordsOf(const Counting &counting,
                                          const QList<qint64> &partMoney) const
{
    // Scopes of one application (two windows started apart) are one row per
    // program.
    struct Group
    {
        AppUsageRecord record;
        QList<AppMoney::Bytes> parts;
    };
    QMap<Key, Group> groups;
    for (auto it = counting.counted.cbegin(); it != counting.counted.cend(); ++it) {
        if (it->received + it->sent == 0)
            continue;
        const QString &cgroup = it.key().first;
        const bool other = cgroup == AppUsageRecord::kOther;
        const QString appId = AppScope::appId(cgroup);
        const QString program = other ? QString() : it.key().second;
        Group &group = groups[Key{appId, program}];
        group.record.appId = appId;
        group.record.program = program;
        if (group.record.displayName.isEmpty() && m_displayName && AppScope::isApplication(cgroup))
            group.record.displayName = m_displayName(appId);
        group.record.received += it->received;
        group.record.sent += it->sent;
        const QList<AppMoney::Bytes> parts = counting.slices.value(it.key());
        if (group.parts.size() < parts.size())
            group.parts.resize(parts.size());
        for (qsizetype part = 0; part < parts.size(); ++part) {
            group.parts[part].all += parts[part].all;
            group.parts[part].paid += parts[part].paid;
        }
    }
    QList<QList<AppMoney::Bytes>> bytes;
    for (const Group &group : groups)
        bytes.append(group.parts);
    const QList<qint64> shares = AppMoney::share(partMoney, bytes);
    QList<AppUsageRecord> records;
    qsizetype index = 0;
    for (const Group &group : groups) {
        AppUsageRecord record = group.record;
        record.money = shares[index++];
        records.append(record);
    }
    return records;
}
