#include "platform/PortalHotKeys.h"

#include "platform/Bilingual.h"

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

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");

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
// process keeps every token apart, the sender's name sets processes apart.
QString newToken()
{
    static int s_tokens = 0;
    return QStringLiteral("kalvine%1").arg(++s_tokens);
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

PortalHotKeys::PortalHotKeys(const QDBusConnection &bus, int language, QObject *parent)
    : HotKeys(parent)
    , m_bus(bus)
    , m_language(language)
{
    // QtDBus matches a slot's parameters by their type names, which a type
    // has only once registered.
    qRegisterMetaType<QDBusObjectPath>();
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();
    if (!m_bus.isConnected()) {
        QMetaObject::invokeMethod(this, [this] { fail(Failure::NoPortal); }, Qt::QueuedConnection);
        return;
    }
    auto *watcher = new QDBusServiceWatcher(kService, m_bus,
                                            QDBusServiceWatcher::WatchForUnregistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this,
            [this] { fail(Failure::Gone); });
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                  SLOT(activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));

    const QString token = newToken();
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       QStringLiteral("CreateSession"));
    call << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), newToken()}};
    ask(call, token);
}

// The portal would close the session when the connection ends; closing it
// here frees the shortcuts at once when the keys go before the program does.
PortalHotKeys::~PortalHotKeys()
{
    if (m_session.isEmpty() || m_stage == Stage::Failed)
        return;
    m_bus.asyncCall(QDBusMessage::createMethodCall(kService, m_session, kSession,
                                                   QStringLiteral("Close")));
}

// The Response may come before the method's own reply, so it is listened for
// on the path the token predicts before the call goes out.
void PortalHotKeys::ask(QDBusMessage call, const QString &token)
{
    const QString predicted = requestPath(m_bus, token);
    listenForResponse(predicted);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, predicted](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *finished;
                if (reply.isError()) {
                    fail(failureOf(reply.error()));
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
    if (m_stage == Stage::Binding) {
        bindAnswered(code, results);
        return;
    }
    if (m_stage != Stage::Creating)
        return;
    m_session = pathOf(results.value(QStringLiteral("session_handle")));
    if (code != 0 || m_session.isEmpty()) {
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
    QList<Shortcut> shortcuts;
    for (const ShortcutRow &row : kShortcuts) {
        const QString description = row.description.text(m_language == 1);
        shortcuts << Shortcut{QLatin1String(row.id),
                              {{QStringLiteral("description"), description},
                               {QStringLiteral("preferred_trigger"), QLatin1String(row.trigger)}}};
    }
    const QString token = newToken();
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       QStringLiteral("BindShortcuts"));
    // No parent window: the strip may be an X11 window the portal cannot name.
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(shortcuts)
         << QString() << QVariantMap{{QStringLiteral("handle_token"), token}};
    ask(call, token);
}

// The answer lists the shortcuts the user kept; one of ours is enough.
void PortalHotKeys::bindAnswered(uint code, const QVariantMap &results)
{
    bool kept = code == 0;
    const QVariant listed = results.value(QStringLiteral("shortcuts"));
    if (kept && listed.isValid()) {
        QList<Shortcut> bound;
        listed.value<QDBusArgument>() >> bound;
        kept = std::any_of(bound.begin(), bound.end(), [](const Shortcut &shortcut) {
            return std::any_of(kShortcuts.begin(), kShortcuts.end(), [&](const ShortcutRow &row) {
                return shortcut.id == QLatin1String(row.id);
            });
        });
    }
    if (!kept) {
        fail(Failure::Refused);
        return;
    }
    m_stage = Stage::Bound;
    emit bound();
}

void PortalHotKeys::activated(const QDBusObjectPath &session, const QString &id, qulonglong,
                              const QVariantMap &)
{
    if (m_stage != Stage::Bound || session.path() != m_session)
        return;
    for (const ShortcutRow &row : kShortcuts) {
        if (id == QLatin1String(row.id))
            emit pressed(row.combination);
    }
}

void PortalHotKeys::sessionClosed()
{
    fail(Failure::Gone);
}

void PortalHotKeys::fail(Failure failure)
{
    if (m_stage == Stage::Failed)
        return;
    m_stage = Stage::Failed;
    m_failure = failure;
    listenForResponse({});
    emit failed(failure);
}
