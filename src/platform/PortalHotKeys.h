#pragma once

#include "platform/HotKeys.h"

#include <QDBusConnection>
#include <QString>
#include <QVariantMap>

#include <optional>

class QDBusError;
class QDBusMessage;
class QDBusObjectPath;

// Asks the desktop for the combinations through the XDG GlobalShortcuts
// portal (org.freedesktop.portal.GlobalShortcuts on the session bus): in a
// Wayland session the one way to hear of keys pressed in other programs'
// windows. It creates a portal session and binds the shortcuts "options",
// "disconnect" and "help", preferring Ctrl+Shift+O, D and H, described in
// the program's language; the desktop may ask the user first, and lets the
// user bind other keys. Unlike the X11 keys, a bound shortcut is kept from
// the program that has the focus.
//
// Every call is asynchronous and the portal answers each request with a
// Response signal on a request object, so nothing waits and nothing polls.
// The connection to use is handed in: tests give a private bus.
class PortalHotKeys final : public HotKeys
{
    Q_OBJECT

public:
    enum class Failure {
        NoPortal, // no bus, no portal, or a portal without global shortcuts
        Refused,  // the portal or the user said no
        Gone,     // the portal left the bus or closed the session
    };

    // language: 1 Russian, any other English, as the strip's Language.
    PortalHotKeys(const QDBusConnection &bus, int language, QObject *parent = nullptr);
    ~PortalHotKeys() override;

    // True from the moment the shortcuts are bound until a failure.
    bool available() const override { return m_stage == Stage::Bound; }
    // Why the shortcuts are not, or no longer, to be had; nothing while they
    // are bound or still being asked for.
    std::optional<Failure> failure() const { return m_failure; }

signals:
    void bound();
    // Once, when the shortcuts could not be had or went away; a failure met
    // in the constructor comes from the event loop, once anyone can listen.
    void failed(PortalHotKeys::Failure failure);

private slots:
    // Reached by name from QtDBus, which connects signals only that way.
    void response(uint code, const QVariantMap &results, const QDBusMessage &message);
    void activated(const QDBusObjectPath &session, const QString &id, qulonglong timestamp,
                   const QVariantMap &options);
    void sessionClosed();

private:
    enum class Stage { Creating, Binding, Bound, Failed };

    void ask(QDBusMessage call, const QString &token);
    void listenForResponse(const QString &path);
    void bind();
    void bindAnswered(uint code, const QVariantMap &results);
    void fail(Failure failure);

    QDBusConnection m_bus;
    int m_language;
    Stage m_stage = Stage::Creating;
    std::optional<Failure> m_failure;
    QString m_request; // the request whose Response is awaited
    QString m_session;
};
