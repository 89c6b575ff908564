#pragma once

// What the counting service and its clients agree on beside the interface
// (io.github.kalvine.Traffic1.xml, from which both sides are generated):
// the bus names and the row's form on the wire, (s cgroup, s program,
// s interface, t received, t sent).
#include "platform/AppTrafficRow.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QMetaType>

namespace AppTrafficWire {

inline const QString kService = QStringLiteral("io.github.kalvine.Traffic");
inline const QString kPath = QStringLiteral("/io/github/kalvine/Traffic");

// The service's own errors.
inline const QString kErrorNoBpf = QStringLiteral("io.github.kalvine.Traffic1.Error.NoBpf");
inline const QString kErrorInvalidInterface =
    QStringLiteral("io.github.kalvine.Traffic1.Error.InvalidInterface");
inline const QString kErrorNotAllowed = QStringLiteral("io.github.kalvine.Traffic1.Error.NotAllowed");

// The cgroup of the row that holds the rest of an interface's bytes; a
// path always starts with "/", so it never names a real cgroup.
inline const QString kOther = QStringLiteral("other");

} // namespace AppTrafficWire

Q_DECLARE_METATYPE(AppTrafficRow)

inline QDBusArgument &operator<<(QDBusArgument &argument, const AppTrafficRow &row)
{
    argument.beginStructure();
    argument << row.cgroup << row.program << row.interface << qulonglong(row.received)
             << qulonglong(row.sent);
    argument.endStructure();
    return argument;
}

inline const QDBusArgument &operator>>(const QDBusArgument &argument, AppTrafficRow &row)
{
    qulonglong received = 0;
    qulonglong sent = 0;
    argument.beginStructure();
    argument >> row.cgroup >> row.program >> row.interface >> received >> sent;
    argument.endStructure();
    row.received = received;
    row.sent = sent;
    return argument;
}

namespace AppTrafficWire {

// Before the first call or reply that carries rows.
inline void registerTypes()
{
    qDBusRegisterMetaType<AppTrafficRow>();
    qDBusRegisterMetaType<QList<AppTrafficRow>>();
}

} // namespace AppTrafficWire
