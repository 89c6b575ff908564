#include "platform/MmUssd.h"

#include "platform/SystemBusCalls.h"

#include <QDBusError>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <algorithm>
#include <climits>

namespace {

const QString kService = QStringLiteral("org.freedesktop.ModemManager1");
const QString kUssd = QStringLiteral("org.freedesktop.ModemManager1.Modem.Modem3gpp.Ussd");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// The polkit action ModemManager asks for before every USSD call.
const QString kUssdAction = QStringLiteral("org.freedesktop.ModemManager1.USSD");

// MMModem3gppUssdSessionState.
constexpr uint kActive = 2;
constexpr uint kUserResponse = 3;

// Reading a property or closing a session is quick when the service is
// there at all.
constexpr int kQuickCall = 10000;
// Initiate's own D-Bus timeout stays beyond the request's timer, so that
// the timer, which cancels the session, always comes first.
constexpr int kInitiateGrace = 5000;

QString mmError(const char *name)
{
    return QStringLiteral("org.freedesktop.ModemManager1.Error.Core.") + QLatin1String(name);
}

QString dbusError(const char *name)
{
    return QStringLiteral("org.freedesktop.DBus.Error.") + QLatin1String(name);
}

// "/" or "/" followed by elements of [A-Za-z0-9_] joined by "/", as D-Bus
// takes it; QtDBus would only warn about another.
bool isObjectPath(const QString &path)
{
    if (path == QLatin1String("/"))
        return true;
    if (!path.startsWith(QLatin1Char('/')))
        return false;
    const QStringList elements = path.mid(1).split(QLatin1Char('/'));
    return std::all_of(elements.begin(), elements.end(), [](const QString &element) {
        return !element.isEmpty() && std::all_of(element.begin(), element.end(), [](QChar c) {
            return c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_');
        });
    });
}

} // namespace

MmUssd::MmUssd(const QDBusConnection &bus, QObject *parent)
    : Ussd(parent)
    , m_bus(bus)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &MmUssd::timedOut);
}

UssdAnswer::Outcome MmUssd::outcomeOf(const QString &errorName, const QString &message)
{
    using Outcome = UssdAnswer::Outcome;
    if (errorName == mmError("Unauthorized") || message.contains(kUssdAction))
        return Outcome::NotAuthorized;
    if (errorName == mmError("InProgress")
        || (errorName == mmError("WrongState") && message.contains(QLatin1String("already active"))))
        return Outcome::Busy;
    // No service, no such object, or the service went away before it
    // answered (the request's own timeout comes before the bus's).
    static const QStringList gone{dbusError("ServiceUnknown"), dbusError("NameHasNoOwner"),
                                  dbusError("UnknownObject"),  dbusError("UnknownInterface"),
                                  dbusError("UnknownMethod"),  dbusError("Disconnected"),
                                  dbusError("NoReply")};
    if (gone.contains(errorName))
        return Outcome::NoModem;
    return Outcome::NetworkError;
}

bool MmUssd::request(const QString &modemPath, const QString &code)
{
    if (busy())
        return false;
    ++m_generation;
    m_step = Step::Asking;
    m_initiated = false;
    m_path = modemPath;
    m_answer = UssdAnswer{code, UssdAnswer::Outcome::Replied, QString(), QString()};
    m_timer.start(std::max(0, timeout()));
    if (!isObjectPath(modemPath)) {
        finishLater(UssdAnswer::Outcome::NoModem);
        return true;
    }
    readState([this](uint state) {
        // ModemManager refuses a second session too, but only after polkit
        // has been asked; the state says it at once.
        if (state == kActive || state == kUserResponse)
            finish(UssdAnswer::Outcome::Busy);
        else
            initiate();
    });
    return true;
}

void MmUssd::readState(const std::function<void(uint)> &then)
{
    QDBusMessage get =
        SystemBusCalls::call(kService, m_path, kProperties, QStringLiteral("Get"));
    get << kUssd << QStringLiteral("State");
    send(get, kQuickCall, [this, then](const QDBusPendingCallWatcher &watcher) {
        if (!watcher.isError()) {
            then(QDBusPendingReply<QDBusVariant>(watcher).value().variant().toUInt());
            return;
        }
        // A modem without the interface (no USSD, or not a modem at all)
        // is no modem to ask.
        if (watcher.error().name() == dbusError("InvalidArgs"))
            fail(watcher.error(), UssdAnswer::Outcome::NoModem);
        else
            fail(watcher.error());
    });
}

void MmUssd::initiate()
{
    QDBusMessage call = SystemBusCalls::call(kService, m_path, kUssd, QStringLiteral("Initiate"));
    call << m_answer.code;
    m_initiated = true;
    const int callTimeout =
        timeout() > INT_MAX - kInitiateGrace ? INT_MAX : timeout() + kInitiateGrace;
    send(call, callTimeout, [this](const QDBusPendingCallWatcher &watcher) {
        if (watcher.isError()) {
            fail(watcher.error());
            return;
        }
        // The network has answered; what is left is a quick question to
        // ModemManager, and the reply is not lost to the timer.
        m_timer.stop();
        m_answer.text = QDBusPendingReply<QString>(watcher).value();
        // The reply itself does not say whether the network waits for a
        // choice; the session's state, changed before the reply, does.
        readState([this](uint state) {
            if (state == kUserResponse)
                cancel(UssdAnswer::Outcome::Menu);
            else
                finish(UssdAnswer::Outcome::Replied);
        });
    });
}

void MmUssd::timedOut()
{
    if (m_step != Step::Asking)
        return;
    if (m_initiated)
        cancel(UssdAnswer::Outcome::TimedOut);
    else
        finish(UssdAnswer::Outcome::TimedOut);
}

void MmUssd::cancel(UssdAnswer::Outcome outcome)
{
    m_timer.stop();
    m_step = Step::Cancelling;
    m_answer.outcome = outcome;
    // Whether or not the service could close it, the answer is known; the
    // next request finds out whether the modem is free.
    send(SystemBusCalls::call(kService, m_path, kUssd, QStringLiteral("Cancel")), kQuickCall,
         [this](const QDBusPendingCallWatcher &) { finish(m_answer.outcome); });
}

void MmUssd::fail(const QDBusError &error)
{
    fail(error, outcomeOf(error.name(), error.message()));
}

void MmUssd::fail(const QDBusError &error, UssdAnswer::Outcome outcome)
{
    m_answer.error = error.message();
    finish(outcome);
}

void MmUssd::finish(UssdAnswer::Outcome outcome)
{
    m_timer.stop();
    m_step = Step::Idle;
    m_answer.outcome = outcome;
    // A copy: a receiver may start the next request, which resets m_answer,
    // while others have still to be told.
    const UssdAnswer answer = m_answer;
    emit answered(answer);
}

void MmUssd::finishLater(UssdAnswer::Outcome outcome)
{
    QMetaObject::invokeMethod(
        this,
        [this, outcome, generation = m_generation, step = m_step] {
            if (generation == m_generation && step == m_step)
                finish(outcome);
        },
        Qt::QueuedConnection);
}

void MmUssd::send(const QDBusMessage &message, int timeout,
                  const std::function<void(const QDBusPendingCallWatcher &)> &then)
{
    // QtDBus never finishes a call on a connection that is closed (no bus,
    // or the bus went away): without a bus there is no modem, and a session
    // being cancelled has gone with it.
    if (!m_bus.isConnected()) {
        finishLater(m_step == Step::Cancelling ? m_answer.outcome : UssdAnswer::Outcome::NoModem);
        return;
    }
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, timeout), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, then, generation = m_generation, step = m_step] {
                watcher->deleteLater();
                if (generation == m_generation && step == m_step)
                    then(*watcher);
            });
}
