// The system services a Linux desktop runs beside the meter, for the
// benchmark: Debian's real ModemManager in its test mode with a simulated
// modem registered at home, and Debian's real NetworkManager holding the
// counted link up, both on a system bus of their own. Once both are ready it
// prints the bus's address on a line of its own; then, every few seconds, the
// modem's signal and access technology change, as on a train, so that the
// meter gets the services' signals while it is measured. SIGTERM, SIGINT or
// SIGHUP ends it and everything it started; if it is killed outright, its
// children end with it.
//
//   services --netns NAME --link LINK [--every SECONDS]
//   services --modem-only [--roaming] [--every 0]
//
// --modem-only leaves NetworkManager out (the screenshots show the modem
// beside the statistics window alone); --roaming registers the modem abroad;
// --every 0 changes nothing after the start.
//
// ModemManager and the modem's abstract socket live in the caller's network
// namespace; NetworkManager runs in NAME (made by ip netns add, LINK in it),
// in a mount namespace of its own so that its state folders are this
// program's. The bus is a socket in a folder, which every namespace reaches.
#include "ModemManagerOnBus.h"
#include "NetworkManagerInNamespace.h"
#include "SimulatedModem.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <optional>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kMmService = QStringLiteral("org.freedesktop.ModemManager1");
const QString kProfileUuid = QStringLiteral("0b3c7c52-5f1e-4d8a-9f0e-6a2d1c4b8e71");
constexpr int kWait = ModemManagerOnBus::kWait;

// SIGTERM, SIGINT and SIGHUP write to the pipe; its notifier sets the flag,
// which every wait checks, and ends the event loop.
int g_stopPipe[2] = {-1, -1};
bool g_stopping = false;

void stopRequested(int)
{
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(g_stopPipe[1], &byte, 1);
}

// Waits, keeping the event loop going, until the condition holds or a stop
// is asked; whether it holds.
template <typename Condition>
bool waitFor(Condition condition, int ms = kWait)
{
    return NetworkManagerInNamespace::waitFor([&] { return g_stopping || condition(); }, ms)
           && !g_stopping;
}

QString sbin(const QString &name)
{
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"),
                                                                  QStringLiteral("/sbin")})
                           : found;
}

// Says why the services are not there, with the end of a service's log;
// false, for the caller to return.
bool fail(const QString &what, const QString &log = QString())
{
    if (g_stopping)
        return false;
    std::fprintf(stderr, "services: %s\n", qPrintable(what));
    if (!log.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(log.right(8000)));
    return false;
}

// The exit status of a start that failed: 1, or 0 when it was stopped.
int failed(const QString &what, const QString &log = QString())
{
    fail(what, log);
    return g_stopping ? 0 : 1;
}

// A command run to its end while the event loop keeps going, so that the
// simulated modem answers ModemManager meanwhile.
bool runToEnd(const QString &program, const QStringList &arguments,
              const QProcessEnvironment &environment, QString *output = nullptr)
{
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(program, arguments);
    if (!p.waitForStarted(10000)
        || !waitFor([&] { return p.state() == QProcess::NotRunning; }, 30000)) {
        stopProcess(p);
        return false;
    }
    const bool ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(ok ? p.readAllStandardOutput() : p.readAllStandardError())
                      .trimmed();
    return ok;
}

// A call to ModemManager, answered while the event loop keeps going.
QDBusMessage callOnBus(QDBusConnection &bus, const QString &path, const QString &interface,
                       const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kMmService, path, interface, method);
    message.setArguments(arguments);
    QDBusPendingCall pending = bus.asyncCall(message, 10000);
    waitFor([&] { return pending.isFinished(); }, 15000);
    return pending.reply();
}

// The path of the first modem ModemManager shows, or empty.
QString firstModem(QDBusConnection &bus)
{
    const QDBusMessage reply =
        callOnBus(bus, QStringLiteral("/org/freedesktop/ModemManager1"),
                  QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                  QStringLiteral("GetManagedObjects"), {});
    if (reply.type() != QDBusMessage::ReplyMessage)
        return QString();
    const auto objects =
        qdbus_cast<QMap<QDBusObjectPath, QMap<QString, QVariantMap>>>(reply.arguments().value(0));
    return objects.isEmpty() ? QString() : objects.firstKey().path();
}

uint registrationState(QDBusConnection &bus, const QString &modem)
{
    const QDBusMessage reply =
        callOnBus(bus, modem, QStringLiteral("org.freedesktop.DBus.Properties"),
                  QStringLiteral("Get"),
                  {QStringLiteral("org.freedesktop.ModemManager1.Modem.Modem3gpp"),
                   QStringLiteral("RegistrationState")});
    return reply.arguments().value(0).value<QDBusVariant>().variant().toUInt();
}

// NetworkManager in the benchmark's namespace, managing its link with one
// profile activated on it, on the bus it is given. Its configuration keeps it
// away from the machine's resolver, host name and profiles, as in the tests
// (NetworkManagerInNamespace), and from every other link of the namespace.
class NetworkManagerOnLink
{
public:
    NetworkManagerOnLink(const QString &busAddress, const QString &netns, const QString &link)
        : m_netns(netns)
        , m_link(link)
    {
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), busAddress);
        // Without a session bus of its own, libdbus might start one.
        m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                             QStringLiteral("unix:path=") + path(QStringLiteral("no-session-bus")));
    }

    ~NetworkManagerOnLink() { stopProcess(m_service); }

    NetworkManagerOnLink(const NetworkManagerOnLink &) = delete;
    NetworkManagerOnLink &operator=(const NetworkManagerOnLink &) = delete;

    // Starts it and waits until the profile is activated on the link.
    bool start()
    {
        if (!m_dir.isValid())
            return failed(QStringLiteral("no folder for NetworkManager: ") + m_dir.errorString());
        for (const char *folder : {"connections", "conf.d", "run", "lib"})
            QDir(m_dir.path()).mkdir(QLatin1String(folder));
        // NetworkManager ignores profiles that others may read.
        QFile::setPermissions(path(QStringLiteral("connections")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner);
        // A paid link with an address and a gateway, as a real uplink has;
        // no profile of its own on any other link.
        if (!write(QStringLiteral("nm.conf"),
                   QStringLiteral("[main]\nplugins=keyfile\ndhcp=internal\ndns=none\n"
                                  "rc-manager=unmanaged\nhostname-mode=none\nno-auto-default=*\n"
                                  "[keyfile]\npath=%1\nunmanaged-devices=interface-name:lo\n")
                       .arg(path(QStringLiteral("connections"))))
            || !write(QStringLiteral("connections/%1.nmconnection").arg(kProfileUuid),
                      QStringLiteral("[connection]\nid=Bench\nuuid=%1\ntype=ethernet\n"
                                     "interface-name=%2\nautoconnect=false\nmetered=1\n"
                                     "[ipv4]\nmethod=manual\naddress1=198.51.100.1/30,"
                                     "198.51.100.2\n[ipv6]\nmethod=disabled\n")
                          .arg(kProfileUuid, m_link)))
            return fail(QStringLiteral("cannot write NetworkManager's configuration"));
        QFile::setPermissions(path(QStringLiteral("connections/%1.nmconnection").arg(kProfileUuid)),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        const QString script =
            networkManagerScript(m_dir.path(), sbin(QStringLiteral("NetworkManager")));
        // ip netns exec, unshare and sh each exec the next: the process is
        // NetworkManager itself.
        m_service.setProcessEnvironment(m_environment);
        m_service.setStandardOutputFile(path(QStringLiteral("NetworkManager.log")));
        m_service.setStandardErrorFile(path(QStringLiteral("NetworkManager.log")));
        endWithTest(m_service);
        m_service.start(NetNamespace::ipCommand(),
                        {QStringLiteral("netns"), QStringLiteral("exec"), m_netns,
                         QStandardPaths::findExecutable(QStringLiteral("unshare")),
                         QStringLiteral("-m"), QStringLiteral("-u"), QStringLiteral("sh"),
                         QStringLiteral("-c"), script});
        if (!m_service.waitForStarted(10000))
            return fail(QStringLiteral("NetworkManager did not start: ")
                        + m_service.errorString());
        // Until it manages the link, or has ended.
        waitFor([&] {
            if (m_service.state() != QProcess::Running)
                return true;
            const QString state = deviceState();
            return state == QLatin1String("disconnected")
                   || state.startsWith(QLatin1String("connected"));
        });
        if (g_stopping || m_service.state() != QProcess::Running)
            return fail(QStringLiteral("NetworkManager ended"), log());
        const QString state = deviceState();
        if (state != QLatin1String("disconnected") && !state.startsWith(QLatin1String("connected")))
            return fail(QStringLiteral("NetworkManager does not manage ") + m_link, log());
        QString out;
        if (!nmcli({QStringLiteral("connection"), QStringLiteral("up"), kProfileUuid}, &out))
            return fail(QStringLiteral("NetworkManager did not activate the profile: ") + out,
                        log());
        if (!waitFor([&] { return deviceState() == QLatin1String("connected"); }))
            return fail(QStringLiteral("the link is not connected"), log());
        return true;
    }

    QString log() const
    {
        QFile file(path(QStringLiteral("NetworkManager.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    bool write(const QString &name, const QString &text) const
    {
        QFile file(path(name));
        return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
    }

    bool nmcli(const QStringList &arguments, QString *out = nullptr) const
    {
        return runToEnd(QStandardPaths::findExecutable(QStringLiteral("nmcli")), arguments,
                        m_environment, out);
    }

    QString deviceState() const
    {
        QString out;
        return nmcli(deviceStatesArguments(), &out) ? deviceStateIn(out, m_link) : QString();
    }

    QString m_netns;
    QString m_link;
    QTemporaryDir m_dir;
    QProcessEnvironment m_environment;
    QProcess m_service;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("ModemManager with a simulated modem and NetworkManager on a private "
                       "system bus, for the benchmark"));
    parser.addHelpOption();
    const QCommandLineOption netns(QStringLiteral("netns"),
                                   QStringLiteral("the network namespace NetworkManager runs in"),
                                   QStringLiteral("name"));
    const QCommandLineOption link(QStringLiteral("link"),
                                  QStringLiteral("the link NetworkManager activates its profile on"),
                                  QStringLiteral("name"));
    const QCommandLineOption every(QStringLiteral("every"),
                                   QStringLiteral("seconds between two changes of the modem"),
                                   QStringLiteral("seconds"), QStringLiteral("10"));
    const QCommandLineOption modemOnly(QStringLiteral("modem-only"),
                                       QStringLiteral("ModemManager and the modem alone"));
    const QCommandLineOption roaming(QStringLiteral("roaming"),
                                     QStringLiteral("the modem registered abroad"));
    parser.addOptions({netns, link, every, modemOnly, roaming});
    parser.process(app);
    const bool withNetworkManager = !parser.isSet(modemOnly);
    if (withNetworkManager && (!parser.isSet(netns) || !parser.isSet(link)))
        parser.showHelp(2);
    const SimulatedModem::Stat registered =
        parser.isSet(roaming) ? SimulatedModem::Roaming : SimulatedModem::Home;
    const QString operatorName =
        parser.isSet(roaming) ? QStringLiteral("Vodafone DE") : QStringLiteral("Kalvine Home");
    const QString operatorCode =
        parser.isSet(roaming) ? QStringLiteral("26202") : QStringLiteral("25001");

    // The signals end the event loop, whatever it is waiting for.
    if (::pipe2(g_stopPipe, O_CLOEXEC) != 0)
        return 1;
    QSocketNotifier stop(g_stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, [&] {
        g_stopping = true;
        app.quit();
    });
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        std::signal(signal, stopRequested);

    for (const QString &missing :
         {ModemManagerOnBus::missing(),
          withNetworkManager ? NetworkManagerInNamespace::missing() : QString()})
        if (!missing.isEmpty())
            return fail(missing);

    // The bus, polkit's mock allowing what ModemManager asks, ModemManager.
    ModemManagerOnBus mm;
    if (!mm.isValid())
        return failed(mm.error());
    if (!mm.start())
        return failed(QStringLiteral("ModemManager did not start"), mm.log());
    QDBusConnection bus = QDBusConnection::connectToBus(mm.busAddress(),
                                                        QStringLiteral("bench-services"));

    // The modem, registered at home on LTE with a fair signal.
    SimulatedModem modem(QStringLiteral("bench"));
    if (!modem.isListening())
        return failed(QStringLiteral("the simulated modem: ") + modem.error());
    modem.setNetwork(registered, operatorName, operatorCode, SimulatedModem::EUtran);
    modem.setSignal(20);
    if (!mm.plugIn(QStringLiteral("kalvine-bench"), modem))
        return failed(QStringLiteral("ModemManager did not take the modem"), mm.log());
    QString modemPath;
    if (!waitFor([&] { return !(modemPath = firstModem(bus)).isEmpty(); }))
        return failed(QStringLiteral("ModemManager shows no modem"), mm.log());
    if (!mm.enable(modemPath))
        return failed(QStringLiteral("ModemManager did not enable the modem"), mm.log());
    if (!waitFor([&] { return registrationState(bus, modemPath) == uint(registered); }))
        return failed(QStringLiteral("the modem did not register"), mm.log());

    // NetworkManager sees the modem too, as on a real machine.
    std::optional<NetworkManagerOnLink> nm;
    if (withNetworkManager) {
        nm.emplace(mm.busAddress(), parser.value(netns), parser.value(link));
        if (!nm->start())
            return g_stopping ? 0 : 1;
    }

    std::printf("%s\n", qPrintable(mm.busAddress()));
    std::fflush(stdout);
    std::fprintf(stderr, "services: ModemManager with modem %s registered, %s, on %s\n",
                 qPrintable(modemPath),
                 withNetworkManager
                     ? qPrintable(QStringLiteral("NetworkManager with Bench up on ")
                                  + parser.value(link))
                     : "no NetworkManager",
                 qPrintable(mm.busAddress()));

    // A signal that comes and goes between two cells, LTE and UMTS: the
    // unsolicited registration line makes ModemManager read the network
    // anew at once, and its periodic reading of +CSQ finds the new signal.
    int step = 0;
    QTimer change;
    change.setInterval(int(parser.value(every).toDouble() * 1000));
    QObject::connect(&change, &QTimer::timeout, &app, [&] {
        ++step;
        const bool odd = step % 2 != 0;
        modem.setSignal(odd ? 12 : 24);
        modem.setNetwork(registered, operatorName, operatorCode,
                         odd ? SimulatedModem::Utran : SimulatedModem::EUtran);
        modem.announce();
    });
    if (change.interval() > 0)
        change.start();
    app.exec();
    return 0;
}
