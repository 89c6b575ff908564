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

    // How the portal's registry for programs outside a sandbox answers:
    // missing (an older portal), taking the id, or with an error.
    enum class Registry { Missing, Takes, Errs };

    // Scripts the calls for the client with this unique name. The bind
    // answer keeps the shortcuts named in kept. What the client asks is
    // logged (log()).
    bool offerShortcuts(const QString &client, Answer create, Answer bind,
                        const QStringList &kept = {QStringLiteral("options"),
                                                   QStringLiteral("disconnect"),
                                                   QStringLiteral("help")},
                        Registry registry = Registry::Missing)
    {
        QString sender = client.mid(1);
        sender.replace(u'.', u'_');
        const QString request = kPath + QStringLiteral("/request/") + sender + u'/';
        // Each shortcut as " id=preferred trigger:description".
        const QString listed = QStringLiteral(
            "''.join(' %s=%s:%s' % (s[0], s[1].get('preferred_trigger', ''),"
            " s[1].get('description', '')) for s in ");
        // The session is an object of its own, whose Close is logged.
        const QString createCode =
            QStringLiteral("h = '%1' + args[0]['handle_token']\n"
                           "self.asked = getattr(self, 'asked', [])\n"
                           "self.session = '%2' + args[0]['session_handle_token']\n"
                           "self.asked.append('create' + %5args[0].get('shortcuts', [])))\n"
                           "%3"
                           "if self.session not in objects:\n"
                           "    self.AddObject(self.session, 'org.freedesktop.portal.Session', {},"
                           " [('Close', '', '', \"objects['%6'].asked.append('close')\")])\n"
                           "self.EmitSignalDetailed('org.freedesktop.portal.Request', 'Response',"
                           " 'ua{sv}', [dbus.UInt32(%4), dbus.Dictionary({'session_handle':"
                           " self.session}, signature='sv')], {'path': h})\n"
                           "ret = dbus.ObjectPath(h)\n")
                .arg(request, kPath + QStringLiteral("/session/") + sender + u'/',
                     raising(create), QString::number(create.code), listed, kPath);
        const QString bindCode =
            QStringLiteral(
                "h = '%1' + args[3]['handle_token']\n"
                "self.asked = getattr(self, 'asked', [])\n"
                "self.asked.append('bind ' + ('same session' if str(args[0]) == self.session"
                " else 'other session') + %5args[1]))\n"
                "%2"
                "kept = [dbus.Struct((s[0], dbus.Dictionary({'description': s[1]['description'],"
                " 'trigger_description': s[1]['preferred_trigger']},"
                " signature='sv'))) for s in args[1] if s[0] in %3]\n"
                "self.EmitSignalDetailed('org.freedesktop.portal.Request', 'Response', 'ua{sv}',"
                " [dbus.UInt32(%4), dbus.Dictionary({'shortcuts': dbus.Array(kept,"
                " signature='(sa{sv})')}, signature='sv')], {'path': h})\n"
                "ret = dbus.ObjectPath(h)\n")
                .arg(request, raising(bind), pythonList(kept), QString::number(bind.code), listed);
        const QString test = QStringLiteral("io.github.kalvine.FakePortal");
        const QString registryCode =
            QStringLiteral("self.asked = getattr(self, 'asked', [])\n"
                           "self.asked.append('register ' + args[0])\n")
            + (registry == Registry::Errs
                   ? QStringLiteral("raise dbus.exceptions.DBusException('already registered',"
                                    " name='org.freedesktop.portal.Error.Failed')\n")
                   : QString());
        return (registry == Registry::Missing
                   || mock(QStringLiteral("AddMethod"),
                           {QStringLiteral("org.freedesktop.host.portal.Registry"),
                            QStringLiteral("Register"), QStringLiteral("sa{sv}"), QString(),
                            registryCode}))
               && mock(QStringLiteral("AddMethod"),
                       {kShortcuts, QStringLiteral("CreateSession"), QStringLiteral("a{sv}"),
                        QStringLiteral("o"), createCode})
               && mock(QStringLiteral("AddMethod"),
                       {kShortcuts, QStringLiteral("BindShortcuts"), QStringLiteral("oa(sa{sv})sa{sv}"),
                        QStringLiteral("o"), bindCode})
               && mock(QStringLiteral("AddMethod"),
                       {test, QStringLiteral("Log"), QString(), QStringLiteral("as"),
                        QStringLiteral("ret = getattr(self, 'asked', [])")})
               && mock(QStringLiteral("AddMethod"),
                       {test, QStringLiteral("Press"), QStringLiteral("sb"), QString(),
                        QStringLiteral("self.EmitSignal('%1', 'Activated', 'osta{sv}',"
                                       " [dbus.ObjectPath(self.session if args[1] else '/other'),"
                                       " args[0], dbus.UInt64(0), dbus.Dictionary({},"
                                       " signature='sv')])")
                            .arg(kShortcuts)})
               && mock(QStringLiteral("AddMethod"),
                       {test, QStringLiteral("Change"), QStringLiteral("asb"), QString(),
                        QStringLiteral("self.EmitSignal('%1', 'ShortcutsChanged', 'oa(sa{sv})',"
                                       " [dbus.ObjectPath(self.session if args[1] else '/other'),"
                                       " dbus.Array([dbus.Struct((s[0], dbus.Dictionary("
                                       "{'description': s[0], 'trigger_description': s[1]},"
                                       " signature='sv'))) for s in zip(args[0][0::2],"
                                       " args[0][1::2])], signature='(sa{sv})')])")
                            .arg(kShortcuts)})
               && mock(QStringLiteral("AddMethod"),
                       {test, QStringLiteral("CloseSession"), QString(), QString(),
                        QStringLiteral("self.EmitSignalDetailed('org.freedesktop.portal.Session',"
                                       " 'Closed', 'a{sv}', [dbus.Dictionary({}, signature='sv')],"
                                       " {'path': self.session})")})
               && (m_test = test, true);
    }

    // What the client asked, in order: "register <app id>",
    // "create options=CTRL+SHIFT+O:Опции ...", "bind same session options=...",
    // "close"; "bind other session ..." when the binding named another
    // session than the one just created.
    QStringList log()
    {
        return testCall(QStringLiteral("Log"), {}).value_or(QVariantList{}).value(0).toStringList();
    }

    // The desktop activates a shortcut; inSession false sends it for
    // another program's session.
    bool press(const QString &id, bool inSession = true)
    {
        return testCall(QStringLiteral("Press"), {id, inSession}).has_value();
    }

    // The user binds other keys in the desktop's settings: an id, the keys'
    // description, the next id ... inSession false: another program's.
    bool change(const QStringList &idsAndTriggers, bool inSession = true)
    {
        return testCall(QStringLiteral("Change"), {idsAndTriggers, inSession}).has_value();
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
