/*
 * Holds value-only helpers: a check of interface names, the owning uid of a cgroup path, the
 * folding of count entries into a caller's rows, and the cgroup v2 mount point. rowsFor uses
 * ownerOf to decide what a caller may see. It relies on QMap's key order so that each interface's
 * own rows come just before its other row.
 */
#include "traffic/TrafficRows.h"

#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <tuple>

namespace TrafficRows {

bool isInterfaceName(const QString &name)
{
    // Lengths are counted in UTF-8 bytes, as the kernel counts them: "ethé" is 5 bytes, not 4.
    const QByteArray bytes = name.toUtf8();
    // IFNAMSIZ is 16 with the terminating zero.
    if (bytes.isEmpty() || bytes.size() > 15 || bytes == "." || bytes == "..")
        return false;
    // A string that is not valid UTF-16 does not survive the round trip.
    if (QString::fromUtf8(bytes) != name)
        return false;
    return std::none_of(bytes.begin(), bytes.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // '\t' to '\r' covers tab, newline, vertical tab, form feed and carriage return.
        return u == '/' || u == ':' || u == 0 || u == ' ' || (u >= '\t' && u <= '\r');
    });
}

std::optional<uint> ownerOf(const QString &cgroupPath)
{
    // Leading zeros never match, so "user-01.slice" is no slice. Ten digits can exceed 32 bits,
    // which the check below refuses.
    static const QRegularExpression slice(QStringLiteral("^user-(0|[1-9][0-9]{0,9})\\.slice$"));
    // Empty parts are dropped, so "//user-1000.slice/" still yields 1000.
    const QStringList parts = cgroupPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QRegularExpressionMatch match = slice.match(part);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        // The first matching part decides alone. If its uid is refused, deeper parts are not
        // tried: "user-4294967295.slice/user-5.slice" gives none.
        const qulonglong uid = match.captured(1).toULongLong(&ok);
        // (uid_t)-1 is no user.
        if (!ok || uid >= 0xffffffffULL)
            return std::nullopt;
        return uint(uid);
    }
    return std::nullopt;
}

QList<AppTrafficRow> rowsFor(const QList<CountEntry> &entries, quint64 netns,
                             const QHash<quint32, QString> &interfaces,
                             const QHash<quint64, QString> &paths, uint callerUid)
{
    using Key = std::tuple<QString, QString, QString>; // interface, cgroup, program
    QMap<Key, AppTrafficRow> shown;
    QMap<QString, AppTrafficRow> other;
    // Every asked interface starts with a zero "other" row, so it shows up even without traffic.
    for (auto it = interfaces.constBegin(); it != interfaces.constEnd(); ++it)
        other.insert(it.value(), AppTrafficRow{QStringLiteral("other"), QString(), it.value(), 0, 0});

    for (const CountEntry &entry : entries) {
        // Interface numbers repeat in every namespace; a socket of unknown
        // namespace cannot be placed on one.
        if (entry.netns == 0 || entry.netns != netns)
            continue;
        const auto name = interfaces.constFind(entry.ifindex);
        if (name == interfaces.constEnd())
            continue;
        const auto path = paths.constFind(entry.cgroup);
        // A path with no user slice has no owner, so only root sees it. For
        // "/user.slice/user-1000.slice/app.scope", caller 1000 gets a row of its own, while caller
        // 1001 adds those bytes to the interface's other row.
        const bool visible = path != paths.constEnd()
                             && (callerUid == 0 || ownerOf(*path) == std::optional<uint>(callerUid));
        AppTrafficRow &row = visible
                                 ? shown[Key(*name, *path, entry.program)]
                                 : other[*name];
        // A new map entry starts empty; its names are filled in on the first entry that reaches
        // it.
        if (visible && row.cgroup.isEmpty())
            row = AppTrafficRow{*path, entry.program, *name, 0, 0};
        row.received += entry.received;
        row.sent += entry.sent;
    }

    QList<AppTrafficRow> rows;
    auto next = shown.constBegin();
    // Both maps are ordered by interface name first, and each shown row's interface has an other
    // row. Walking them together gives, for eth0 and wlan0: eth0's rows, eth0 other, wlan0's rows,
    // wlan0 other.
    for (auto it = other.constBegin(); it != other.constEnd(); ++it) {
        for (; next != shown.constEnd() && std::get<0>(next.key()) == it.key(); ++next)
            rows.append(next.value());
        rows.append(it.value());
    }
    return rows;
}

QString cgroup2Root(const QByteArray &mounts)
{
    for (const QByteArray &line : mounts.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The fields are device, mount point and type; the first cgroup2 line wins.
        if (fields.size() < 3 || fields.at(2) != "cgroup2")
            continue;
        // The kernel writes space, tab, newline and backslash as \ooo.
        const QByteArray &raw = fields.at(1);
        QByteArray path;
        for (int i = 0; i < raw.size(); ++i) {
            // Only a backslash with three characters after it is decoded, so "\040" becomes a
            // space. "\9ab", or a code of 256 and above such as "\777", stays as written.
            if (raw.at(i) == '\\' && i + 3 < raw.size()) {
                bool ok = false;
                const int code = raw.mid(i + 1, 3).toInt(&ok, 8);
                if (ok && code < 256) {
                    path.append(char(code));
                    i += 3;
                    continue;
                }
            }
            path.append(raw.at(i));
        }
        return QString::fromUtf8(path);
    }
    return QString();
}

} // namespace TrafficRows
