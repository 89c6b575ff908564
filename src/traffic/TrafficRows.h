#pragma once

#include "platform/AppTrafficRow.h"
#include "traffic/CountEntry.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The rules by which the service turns the kernel's counts into a caller's
// rows: values in, values out, so that they are tested without a kernel.
namespace TrafficRows {

// At most this many interfaces in one call: the work of a call stays small
// whatever a caller sends.
constexpr int kMaxInterfaces = 32;

// A name the kernel would give an interface: 1 to 15 bytes, not "." or
// "..", without "/", ":" or white space. Nothing else is looked up.
bool isInterfaceName(const QString &name);

// The user a cgroup belongs to: the first "user-<uid>.slice" on its path, as
// systemd names each user's slice. A user can make cgroups only below its
// own slice, so a folder named for another user further down still belongs
// to the first.
std::optional<uint> ownerOf(const QString &cgroupPath);

// The rows a caller sees: the entries of the service's own network namespace
// on the interfaces asked (by index, with their names), one row a cgroup and
// program for the cgroups the caller owns (every resolved one for root), and
// for each interface one row "other" with the rest of its bytes. A cgroup
// missing from `paths` is gone and counts as other. Rows come sorted by
// interface, cgroup and program, each interface's "other" last.
QList<AppTrafficRow> rowsFor(const QList<CountEntry> &entries, quint64 netns,
                             const QHash<quint32, QString> &interfaces,
                             const QHash<quint64, QString> &paths, uint callerUid);

// The mount point of the cgroup v2 hierarchy in the text of /proc/mounts
// (octal escapes undone), or empty when none is mounted.
QString cgroup2Root(const QByteArray &mounts);

} // namespace TrafficRows
