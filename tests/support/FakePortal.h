#pragma once

// The desktop portal as python3-dbusmock serves it on a test's private bus:
// the object /org/freedesktop/portal/desktop under the name
// org.freedesktop.portal.Desktop. The test scripts the GlobalShortcuts
// methods through the mock's own interface: each answers with the Response
// the test chose, emitted on the request path that the caller's token names
// before the method returns, as a quick portal does.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QDBusServiceWatcher>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStringList>

#include <optional>

class FakePortal
{
public:
    static inline const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString kShortcuts =
        QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

    // How the portal answers one request: the Response code, or an error reply.
    struct Answer
    {
        uint code = 0;
        bool error = false;
    };

    // Debian's python3-dbusmock installs for Debian's own Python, which a
    // python3 found first on the PATH may not be.
    static QString python()
    {
        if (QFile::exists(QStringLiteral("/usr/bin/python3")))
            return QStringLiteral("/usr/bin/python3");
        return QStandardPaths::findExecutable(QStringLiteral("python3"));
    }

    // Why the fake cannot run here, or nothing.
    static QString problem()
    {
        QProcess probe;
        probe.start(python(), {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
        if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit
            && probe.exitCode() == 0)
            return {};
        return QStringLiteral("python3-dbusmock is not installed: it serves the fake portal");
    }

    // mainInterface: what the portal offers; another interface than
    // GlobalShortcuts makes a portal of a desktop without global shortcuts.
    explicit FakePortal(const QString &address, const QString &mainInterface = kShortcuts)
        : m_control(QDBusConnection::connectToBus(address, QStringLiteral("fake-portal-control")))
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        m_mock.setProcessEnvironment(env);
        m_mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_mock.setStandardOutputFile(QProcess::nullDevice());
        m_mock.start(python(), {QStringLiteral("-m"), QStringLiteral("dbusmock"), kService, kPath,
                                mainInterface});
    }

    ~FakePortal()
    {
        stop();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal-control"));
    }

    // Waits until the portal's name is on the bus.
    bool waitUntilUp()
    {
        QDBusServiceWatcher watcher(kService, m_control,
                                    QDBusServiceWatcher::WatchForRegistration);
        QSignalSpy registered(&watcher, &QDBusServiceWatcher::serviceRegistered);
        return m_control.interface()->isServiceRegistered(kService).value()
               || registered.wait(20000);
    }

    // Ends the portal's process, as a desktop portal that crashes.
    void stop()
    {
        if (m_mock.state() == QProcess::NotRunning)
            return;
        m_mock.kill();
        m_mock.waitForFinished(5000);
    }

    // Scripts the two calls for the client with this unique name. The bind
    // answer keeps the shortcuts named in kept.
    bool offerShortcuts(const QString &client, Answer create, Answer bind,
                        const QStringList &kept = {QStringLiteral("options"),
                                                   QStringLiteral("disconnect"),
                                                   QStringLiteral("help")})
    {
        QString sender = client.mid(1);
        sender.replace(u'.', u'_');
        const QString request = kPath + QStringLiteral("/request/") + sender + u'/';
        const QString createCode =
            QStringLiteral("h = '%1' + args[0]['handle_token']\n"
                           "self.session = '%2' + args[0]['session_handle_token']\n"
                           "%3"
                           "self.EmitSignalDetailed('org.freedesktop.portal.Request', 'Response',"
                           " 'ua{sv}', [dbus.UInt32(%4), dbus.Dictionary({'session_handle':"
                           " self.session}, signature='sv')], {'path': h})\n"
                           "ret = dbus.ObjectPath(h)\n")
                .arg(request, kPath + QStringLiteral("/session/") + sender + u'/',
                     raising(create), QString::number(create.code));
        const QString bindCode =
            QStringLiteral(
                "h = '%1' + args[3]['handle_token']\n"
                "self.bound = ('same session' if str(args[0]) == self.session"
                " else 'other session') + ''.join(' %s=%s:%s' % (s[0],"
                " s[1].get('preferred_trigger', ''), s[1].get('description', ''))"
                " for s in args[1])\n"
                "%2"
                "kept = [dbus.Struct((s[0], dbus.Dictionary({'description': s[1]['description']},"
                " signature='sv'))) for s in args[1] if s[0] in %3]\n"
                "self.EmitSignalDetailed('org.freedesktop.portal.Request', 'Response', 'ua{sv}',"
                " [dbus.UInt32(%4), dbus.Dictionary({'shortcuts': dbus.Array(kept,"
                " signature='(sa{sv})')}, signature='sv')], {'path': h})\n"
                "ret = dbus.ObjectPath(h)\n")
                .arg(request, raising(bind), pythonList(kept), QString::number(bind.code));
        const QString test = QStringLiteral("io.github.kalvine.FakePortal");
        return mock(QStringLiteral("AddMethod"),
                    {kShortcuts, QStringLiteral("CreateSession"), QStringLiteral("a{sv}"),
                     QStringLiteral("o"), createCode})
               && mock(QStringLiteral("AddMethod"),
                       {kShortcuts, QStringLiteral("BindShortcuts"), QStringLiteral("oa(sa{sv})sa{sv}"),
                        QStringLiteral("o"), bindCode})
               && mock(QStringLiteral("AddMethod"),
                       {test, QStringLiteral("Bound"), QString(), QStringLiteral("s"),
                        QStringLiteral("ret = getattr(self, 'bound', '')")})
               && mock(QStringLiteral("AddMethod"),
                       {test, QStringLiteral("Press"), QStringLiteral("sb"), QString(),
                        QStringLiteral("self.EmitSignal('%1', 'Activated', 'osta{sv}',"
                                       " [dbus.ObjectPath(self.session if args[1] else '/other'),"
                                       " args[0], dbus.UInt64(0), dbus.Dictionary({},"
                                       " signature='sv')])")
                            .arg(kShortcuts)})
               && mock(QStringLiteral("AddMethod"),
                       {test, QStringLiteral("CloseSession"), QString(), QString(),
                        QStringLiteral("self.EmitSignalDetailed('org.freedesktop.portal.Session',"
                                       " 'Closed', 'a{sv}', [dbus.Dictionary({}, signature='sv')],"
                                       " {'path': self.session})")})
               && (m_test = test, true);
    }

    // The bound shortcuts as "same session options=CTRL+SHIFT+O:Options ...",
    // saying whether they went to the session just created.
    QString bound()
    {
        return testCall(QStringLiteral("Bound"), {}).value_or(QVariantList{}).value(0).toString();
    }

    // The desktop activates a shortcut; inSession false sends it for
    // another program's session.
    bool press(const QString &id, bool inSession = true)
    {
        return testCall(QStringLiteral("Press"), {id, inSession}).has_value();
    }

    bool closeSession() { return testCall(QStringLiteral("CloseSession"), {}).has_value(); }

private:
    static QString raising(Answer answer)
    {
        return answer.error ? QStringLiteral("raise dbus.exceptions.DBusException('refused',"
                                             " name='org.freedesktop.portal.Error.Failed')\n")
                            : QString();
    }

    static QString pythonList(const QStringList &items)
    {
        QStringList quoted;
        for (const QString &item : items)
            quoted << u'\'' + item + u'\'';
        return u'[' + quoted.join(u',') + u']';
    }

    bool mock(const QString &method, const QVariantList &arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kService, kPath, QStringLiteral("org.freedesktop.DBus.Mock"), method);
        call.setArguments(arguments);
        return m_control.call(call).type() == QDBusMessage::ReplyMessage;
    }

    // The reply's arguments, or nothing on an error.
    std::optional<QVariantList> testCall(const QString &method, const QVariantList &arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, m_test, method);
        call.setArguments(arguments);
        const QDBusMessage reply = m_control.call(call);
        if (reply.type() != QDBusMessage::ReplyMessage)
            return std::nullopt;
        return reply.arguments();
    }

    QDBusConnection m_control;
    QProcess m_mock;
    QString m_test;
};
