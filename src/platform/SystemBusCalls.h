#pragma once

// What the clients of system services (NetworkManager, ModemManager) share:
// their calls, which never start a service, and the reading of properties.
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

#include <type_traits>

namespace SystemBusCalls {

// A method call that does not start the service: the system bus may start
// a stopped one on demand, and the meter only reads it and ends its
// connections, it never starts it.
inline QDBusMessage call(const QString &service, const QString &path, const QString &interface,
                         const QString &method)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setAutoStartService(false);
    return message;
}

// An "ao" comes out of a variant as a QDBusArgument or, by some routes, as a
// list already.
inline QStringList objectPaths(const QVariant &value)
{
    QList<QDBusObjectPath> paths;
    if (value.canConvert<QDBusArgument>())
        paths = qdbus_cast<QList<QDBusObjectPath>>(value);
    else
        paths = value.value<QList<QDBusObjectPath>>();
    QStringList result;
    for (const QDBusObjectPath &path : std::as_const(paths))
        result.append(path.path());
    return result;
}

// A property into its field when the map holds it; a list of strings is
// read as object paths.
template <typename T>
void take(const QVariantMap &properties, const char *name, T &field)
{
    const auto it = properties.constFind(QLatin1String(name));
    if (it == properties.constEnd())
        return;
    if constexpr (std::is_same_v<T, QStringList>)
        field = objectPaths(*it);
    else
        field = it->value<T>();
}

} // namespace SystemBusCalls
