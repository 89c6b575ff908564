#include "platform/PortalHotKeys.h"

#include "platform/Bilingual.h"
#include "platform/InterfaceLanguage.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

#include <algorithm>
#include <array>
#include <utility>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
const QString kRegistry = QStringLiteral("org.freedesktop.host.portal.Registry");
// KDE names the shortcuts' group in its settings from the app id and this
// token: the same token every run keeps the keys the user chose there.
const QString kSessionToken = QStringLiteral("kalvine");

struct ShortcutRow
{
    HotKeys::Combination combination;
    const char *id;
    const char *trigger;
    Bilingual description;
};

// The descriptions are the strip's menu entries, which the desktop shows
// beside the program's name.
constexpr std::array kShortcuts{
    ShortcutRow{HotKeys::Combination::Options, "options", "CTRL+SHIFT+O", {"Опции", "Options"}},
    ShortcutRow{HotKeys::Combination::Disconnect, "disconnect", "CTRL+SHIFT+D",
                {"Отключиться", "Disconnect"}},
    ShortcutRow{HotKeys::Combination::Help, "help", "CTRL+SHIFT+H", {"Справка", "Help"}},
};

// What the bus says when nobody offers the portal or its interface; any other
// error is the portal saying no.
constexpr std::array kNoPortalErrors{
    QDBusError::ServiceUnknown, QDBusError::UnknownObject, QDBusError::UnknownInterface,
    QDBusError::UnknownMethod,  QDBusError::NoReply,       QDBusError::Disconnected,
    QDBusError::TimedOut,
};

PortalHotKeys::Failure failureOf(const QDBusError &error)
{
    return std::find(kNoPortalErrors.begin(), kNoPortalErrors.end(), error.type())
                   != kNoPortalErrors.end()
               ? PortalHotKeys::Failure::NoPortal
               : PortalHotKeys::Failure::Refused;
}

// One element of a shortcut list, a(sa{sv}) on the bus.
struct Shortcut
{
    QString id;
    QVariantMap properties;
};

// Object path elements allow letters, digits and the underscore; a number a
// process keeps every request apart, the sender's name sets processes apart.
QString newToken()
{
    static int s_tokens = 0;
    return QStringLiteral("kalvine_request%1").arg(++s_tokens);
}

// Where the portal puts the request a handle_token names: the caller's unique
// name without its colon, dots turned to underscores.
QString requestPath(const QDBusConnection &bus, const QString &token)
{
    QString sender = bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    return kPath + QStringLiteral("/request/") + sender + u'/' + token;
}

// The portal gives the session handle as a string, though it is a path.
QString pathOf(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<QDBusObjectPath>()
               ? value.value<QDBusObjectPath>().path()
               : value.toString();
}

} // namespace

Q_DECLARE_METATYPE(Shortcut)

QDBusArgument &operator<<(QDBusArgument &argument, const Shortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Shortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

namespace {

const ShortcutRow *rowOf(const QString &id)
{
    const auto row = std::find_if(kShortcuts.begin(), kShortcuts.end(),
                                  [&id](const ShortcutRow &r) { return id == QLatin1String(r.id); });
    return row == kShortcuts.end() ? nullptr : &*row;
}

QList<Shortcut> shortcuts(int language)
{
    QList<Shortcut> list;
    for (const ShortcutRow &row : kShortcuts) {
        list << Shortcut{QLatin1String(row.id),
                         {{QStringLiteral("description"), row.description.text(InterfaceLanguage::russian(language))},
                          {QStringLiteral("preferred_trigger"), QLatin1String(row.trigger)}}};
    }
    return list;
}

// A shortcut list as it comes inside a variant of a signal or a dictionary.
QList<Shortcut> shortcutsOf(const QVariant &listed)
{
    QList<Shortcut> list;
    if (listed.canConvert<QDBusArgument>())
        listed.value<QDBusArgument>() >> list;
    return list;
}

} // namespace

PortalHotKeys::PortalHotKeys(const QDBusConnection &bus, QString appId, QObject *parent)
    : HotKeys(parent)
    , m_bus(bus)
    , m_appId(std::move(appId))
{
    // QtDBus matches a slot's parameters by their type names, which a type
    // has only once registered.
    qRegisterMetaType<QDBusObjectPath>();
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();
    if (!m_bus.isConnected())
        return;
    auto *watcher = new QDBusServiceWatcher(kService, m_bus,
                                            QDBusServiceWatcher::WatchForUnregistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        if (m_stage != Stage::Idle)
            fail(Failure::Gone);
    });
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                  SLOT(activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ShortcutsChanged"), this,
                  SLOT(shortcutsChanged(QDBusMessage)));
}

// The portal would close the session when the connection ends; closing it
// here frees the shortcuts at once when the keys go before the program does.
PortalHotKeys::~PortalHotKeys()
{
    if (!m_session.isEmpty())
        closeSession(m_session);
}

void PortalHotKeys::start(int language)
{
    m_language = language;
    if (m_closeWhenCreated) {
        m_startWhenClosed = true;
        return;
    }
    if (m_stage != Stage::Idle && m_stage != Stage::Failed)
        return;
    ++m_attempt;
    m_failure.reset();
    m_triggers.clear();
    if (!m_bus.isConnected()) {
        m_stage = Stage::Creating;
        const int attempt = m_attempt;
        QMetaObject::invokeMethod(
            this,
            [this, attempt] {
                if (attempt == m_attempt)
                    fail(Failure::NoPortal);
            },
            Qt::QueuedConnection);
        return;
    }
    if (m_appId.isEmpty() || m_registered)
        create();
    else
        registerApp();
}

void PortalHotKeys::stop()
{
    m_startWhenClosed = false;
    if (m_stage == Stage::Idle)
        return;
    ++m_attempt;
    if (m_stage == Stage::Creating && !m_request.isEmpty())
        m_closeWhenCreated = true; // its Response still names the session
    else
        listenForResponse({});
    forgetSession(true);
    m_stage = Stage::Idle;
    m_failure.reset();
    m_triggers.clear();
}

// A portal without the registry (before 1.19.3) takes the app id from the
// caller's systemd scope or goes without; whatever the registry answers, the
// portal itself says next whether it serves a caller so named.
void PortalHotKeys::registerApp()
{
    m_stage = Stage::Registering;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kRegistry, QStringLiteral("Register"));
    call << m_appId << QVariantMap{};
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    const int attempt = m_attempt;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, attempt](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                // The registry takes one id a connection, asked or not.
                m_registered = true;
                if (attempt != m_attempt)
                    return;
                const QDBusPendingReply<> reply = *finished;
                const QDBusError::ErrorType error =
                    reply.isError() ? reply.error().type() : QDBusError::NoError;
                if (error == QDBusError::ServiceUnknown || error == QDBusError::Disconnected) {
                    fail(Failure::NoPortal);
                    return;
                }
                create();
            });
}

void PortalHotKeys::create()
{
    m_stage = Stage::Creating;
    const QString token = newToken();
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       QStringLiteral("CreateSession"));
    call << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), kSessionToken},
                        {QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts(m_language))}};
    ask(call, token);
}

// The Response may come before the method's own reply, so it is listened for
// on the path the token predicts before the call goes out.
void PortalHotKeys::ask(QDBusMessage call, const QString &token)
{
    const QString predicted = requestPath(m_bus, token);
    listenForResponse(predicted);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    const int attempt = m_attempt;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, predicted, attempt](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *finished;
                if (reply.isError()) {
                    if (m_closeWhenCreated && m_request == predicted) {
                        // No session came of the call that was stopped.
                        m_closeWhenCreated = false;
                        listenForResponse({});
                        if (std::exchange(m_startWhenClosed, false))
                            start(m_language);
                    } else if (attempt == m_attempt) {
                        fail(failureOf(reply.error()));
                    }
                    return;
                }
                // A portal that ignores the token names a request of its own.
                if (m_request == predicted && reply.value().path() != predicted)
                    listenForResponse(reply.value().path());
            });
}

void PortalHotKeys::listenForResponse(const QString &path)
{
    const char *slot = SLOT(response(uint, QVariantMap, QDBusMessage));
    if (!m_request.isEmpty())
        m_bus.disconnect(kService, m_request, kRequest, QStringLiteral("Response"), this, slot);
    m_request = path;
    if (!path.isEmpty())
        m_bus.connect(kService, path, kRequest, QStringLiteral("Response"), this, slot);
}

void PortalHotKeys::response(uint code, const QVariantMap &results, const QDBusMessage &message)
{
    if (message.path() != m_request)
        return;
    listenForResponse({});
    if (m_closeWhenCreated) {
        m_closeWhenCreated = false;
        const QString session = pathOf(results.value(QStringLiteral("session_handle")));
        if (code == 0 && !session.isEmpty())
            closeSession(session);
        if (std::exchange(m_startWhenClosed, false))
            start(m_language);
        return;
    }
    if (m_stage == Stage::Creating)
        created(code, results);
    else if (m_stage == Stage::Binding)
        bindAnswered(code, results);
}

void PortalHotKeys::created(uint code, const QVariantMap &results)
{
    m_session = pathOf(results.value(QStringLiteral("session_handle")));
    if (code != 0 || m_session.isEmpty()) {
        m_session.clear();
        fail(Failure::Refused);
        return;
    }
    m_bus.connect(kService, m_session, kSession, QStringLiteral("Closed"), this,
                  SLOT(sessionClosed()));
    bind();
}

void PortalHotKeys::bind()
{
    m_stage = Stage::Binding;
    const QString token = newToken();
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       QStringLiteral("BindShortcuts"));
    // No parent window: the strip may be an X11 window the portal cannot name.
    call << QVariant::fromValue(QDBusObjectPath(m_session))
         << QVariant::fromValue(shortcuts(m_language)) << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token}};
    ask(call, token);
}

// The answer lists the shortcuts the user kept; one of ours is enough.
void PortalHotKeys::bindAnswered(uint code, const QVariantMap &results)
{
    bool kept = code == 0;
    const QVariant listed = results.value(QStringLiteral("shortcuts"));
    if (kept && listed.isValid()) {
        const QList<Shortcut> bound = shortcutsOf(listed);
        kept = std::any_of(bound.begin(), bound.end(),
                           [](const Shortcut &shortcut) { return rowOf(shortcut.id) != nullptr; });
    }
    if (!kept) {
        fail(Failure::Refused);
        return;
    }
    m_stage = Stage::Bound;
    describe(listed);
    emit bound();
}

// What the desktop says of the keys is kept for the user's eyes only: the
// desktop decides which keys fire a shortcut and names the shortcut by its
// id in Activated, so a change needs nothing bound anew.
void PortalHotKeys::describe(const QVariant &listed)
{
    m_triggers.clear();
    for (const Shortcut &shortcut : shortcutsOf(listed)) {
        const ShortcutRow *row = rowOf(shortcut.id);
        if (row)
            m_triggers.insert(row->combination,
                              shortcut.properties.value(QStringLiteral("trigger_description"))
                                  .toString());
    }
    emit triggersChanged();
}

void PortalHotKeys::activated(const QDBusObjectPath &session, const QString &id, qulonglong,
                              const QVariantMap &)
{
    if (m_stage != Stage::Bound || session.path() != m_session)
        return;
    if (const ShortcutRow *row = rowOf(id))
        emit pressed(row->combination);
}

void PortalHotKeys::shortcutsChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (m_stage != Stage::Bound || arguments.size() < 2
        || pathOf(arguments.at(0)) != m_session)
        return;
    describe(arguments.at(1));
}

void PortalHotKeys::sessionClosed()
{
    fail(Failure::Gone);
}

void PortalHotKeys::forgetSession(bool close)
{
    if (m_session.isEmpty())
        return;
    m_bus.disconnect(kService, m_session, kSession, QStringLiteral("Closed"), this,
                     SLOT(sessionClosed()));
    if (close)
        closeSession(m_session);
    m_session.clear();
}

void PortalHotKeys::closeSession(const QString &session)
{
    m_bus.asyncCall(
        QDBusMessage::createMethodCall(kService, session, kSession, QStringLiteral("Close")));
}

void PortalHotKeys::fail(Failure failure)
{
    if (m_stage == Stage::Failed || m_stage == Stage::Idle)
        return;
    m_stage = Stage::Failed;
    m_failure = failure;
    m_triggers.clear();
    listenForResponse({});
    // A session whose binding was refused holds nothing, but is the
    // program's until closed; one that went away needs no closing.
    forgetSession(failure == Failure::Refused);
    emit failed(failure);
}
