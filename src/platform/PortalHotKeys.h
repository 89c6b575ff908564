#pragma once

#include "platform/HotKeys.h"

#include <QDBusConnection>
#include <QMap>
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
// The shortcuts go with CreateSession as well as with BindShortcuts: KDE
// Plasma 5.27 registers them from the session's options only and binds
// nothing in BindShortcuts, while newer portals drop an option they do not
// know. Before its first portal call it tells the portal its app id, where
// the portal has a registry for programs outside a sandbox (newer portals
// refuse global shortcuts to a caller without one).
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

    // appId: the desktop file's name without ".desktop"; empty registers none.
    PortalHotKeys(const QDBusConnection &bus, QString appId, QObject *parent = nullptr);
    ~PortalHotKeys() override;

    // Creates the session and binds; language: 1 Russian, any other English,
    // as the strip's Language. Again after stop() or a failure, a new session.
    void start(int language) override;
    // Closes the session, so that the desktop frees the keys.
    void stop() override;

    // True from the moment the shortcuts are bound until a failure or stop().
    bool available() const override { return m_stage == Stage::Bound; }
    // Why the shortcuts are not, or no longer, to be had; nothing while they
    // are bound or still being asked for.
    std::optional<Failure> failure() const { return m_failure; }
    // The keys the desktop runs a combination by, as it describes them in
    // its last word on them (the binding's answer or a later change by the
    // user); empty where it said nothing. Only the ids decide what runs.
    QString trigger(Combination combination) const { return m_triggers.value(combination); }

signals:
    void bound();
    // Once a start, when the shortcuts could not be had or went away; a
    // failure met in start() comes from the event loop, once anyone listens.
    void failed(PortalHotKeys::Failure failure);
    // The desktop described the keys anew (trigger()).
    void triggersChanged();

private slots:
    // Reached by name from QtDBus, which connects signals only that way.
    void response(uint code, const QVariantMap &results, const QDBusMessage &message);
    void activated(const QDBusObjectPath &session, const QString &id, qulonglong timestamp,
                   const QVariantMap &options);
    void shortcutsChanged(const QDBusMessage &message);
    void sessionClosed();

private:
    enum class Stage { Idle, Registering, Creating, Binding, Bound, Failed };

    void registerApp();
    void create();
    void ask(QDBusMessage call, const QString &token);
    void listenForResponse(const QString &path);
    void created(uint code, const QVariantMap &results);
    void bind();
    void bindAnswered(uint code, const QVariantMap &results);
    void describe(const QVariant &listed);
    void forgetSession(bool close);
    void closeSession(const QString &session);
    void fail(Failure failure);

    QDBusConnection m_bus;
    QString m_appId;
    bool m_registered = false; // the registry is asked once per connection
    int m_language = 0;
    Stage m_stage = Stage::Idle;
    // Counts the starts: a reply to a call of an earlier start is ignored.
    int m_attempt = 0;
    // Stopped while the session was being created: it is closed as soon as
    // the portal names it, and a start() meanwhile waits for that.
    bool m_closeWhenCreated = false;
    bool m_startWhenClosed = false;
    std::optional<Failure> m_failure;
    QString m_request; // the request whose Response is awaited
    QString m_session;
    QMap<Combination, QString> m_triggers;
};
