#include "platform/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

namespace {

// Normal urgency: the strip shows the warning as well, so the message need
// not stay on screen until dismissed as a critical one would.
constexpr uchar kNormalUrgency = 1;

// The server's default time on screen.
constexpr qint32 kDefaultTimeout = -1;

} // namespace

void DesktopNotifier::notify(const QString &title, const QString &body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    call << QStringLiteral("Kalvine") << uint(0) << QStringLiteral("kalvine") << title << body
         << QStringList()
         << QVariantMap{{QStringLiteral("urgency"), QVariant::fromValue(kNormalUrgency)}}
         << kDefaultTimeout;
    // The pending reply is dropped: a service that is slow, missing or
    // failing must not hold the strip.
    bus.asyncCall(call);
}
