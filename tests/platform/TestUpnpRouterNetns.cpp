// The router's client against the real miniupnpd in network namespaces of the
// test's own: an "isp", the "router" with the daemon between its WAN and LAN,
// and the "desktop" the client runs in. Known traffic through the router is
// counted to the byte of its WAN counters; the WAN going down and coming
// back, the daemon stopped, hung and started again, and the WAN interface
// made again are read as a router does them, without the event loop ever
// waiting on the router.
#include "../support/NetNamespace.h"
#include "../support/RouterReading.h"
#include "platform/UpnpRouter.h"
#include "values/RouterCounterDelta.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

namespace {

using Problem = Router::Problem;

const QString kDaemon = QStringLiteral("/usr/sbin/miniupnpd");
const QString kUdn = QStringLiteral("uuid:c0ad198d-c822-4996-865f-c903bbf07aef");
// The router's LAN address and the daemon's port, as the configuration below sets them.
const QString kDescription = QStringLiteral("http://198.51.100.1:5000/rootDesc.xml");

const char kConfig[] = "ext_ifname=wan0\n"
                       "listening_ip=lan0\n"
                       "http_port=5000\n"
                       "enable_upnp=yes\n"
                       "enable_natpmp=no\n"
                       "ipv6_disable=yes\n"
                       "secure_mode=yes\n"
                       "system_uptime=no\n"
                       "notify_interval=60\n"
                       "uuid=c0ad198d-c822-4996-865f-c903bbf07aef\n"
                       "friendly_name=kalvine test router\n"
                       "model_name=kalvine-lab\n"
                       "allow 1024-65535 198.51.100.0/30 1024-65535\n"
                       "deny 0-65535 0.0.0.0/0 0-65535\n";

UpnpRouter::Limits limits()
{
    UpnpRouter::Limits l;
    l.requestMs = 2000;
    return l;
}

} // namespace

class TestUpnpRouterNetns : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void discoversTheRouter();
    void countsKnownTrafficToTheByte();
    void followsTheWanDownAndUp();
    void neverWaitsOnAStoppedOrHungDaemon();
    void readsARemadeWanAsARestart();

private:
    bool run(const NetNamespace &ns, const QStringList &command);
    bool startDaemon();
    bool stopDaemon();
    bool wanUp();
    // The kernel's counters of the router's wan0: received, sent.
    std::optional<std::pair<quint64, quint64>> kernelCounters();
    bool sendUdp(int count, int size);

    std::unique_ptr<NetNamespace> m_isp, m_router, m_desktop;
    QTemporaryDir m_dir;
    pid_t m_daemon = 0;
};

bool TestUpnpRouterNetns::run(const NetNamespace &ns, const QStringList &command)
{
    const QStringList line = ns.execCommand(command);
    QProcess p;
    p.start(line.first(), line.mid(1));
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s: %s", qPrintable(command.join(u' ')), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

void TestUpnpRouterNetns::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("needs root to make network namespaces (run the root tests as root, as CI does)");
    if (NetNamespace::ipCommand().isEmpty())
        QSKIP("the ip command is missing (Debian package iproute2)");
    if (!QFile::exists(kDaemon))
        QSKIP("miniupnpd is missing (Debian package miniupnpd)");
    QVERIFY(m_dir.isValid());
    qRegisterMetaType<Router::Reading>();
    qRegisterMetaType<Router::Description>();
    qRegisterMetaType<QList<Router::Location>>();

    m_isp = std::make_unique<NetNamespace>(QStringLiteral("kr-isp"));
    m_router = std::make_unique<NetNamespace>(QStringLiteral("kr-router"));
    m_desktop = std::make_unique<NetNamespace>(QStringLiteral("kr-desk"));
    for (const auto *ns : {m_isp.get(), m_router.get(), m_desktop.get()}) {
        if (!ns->isValid())
            QSKIP(qPrintable(QStringLiteral("cannot make a network namespace here: ") + ns->error()));
        // Without IPv6 no router solicitation or multicast report crosses the links.
        QVERIFY(run(*ns, {QStringLiteral("sysctl"), QStringLiteral("-qw"),
                          QStringLiteral("net.ipv6.conf.all.disable_ipv6=1"),
                          QStringLiteral("net.ipv6.conf.default.disable_ipv6=1")}));
        QVERIFY(ns->setLink(QStringLiteral("lo"), "up"));
    }
    QVERIFY(m_router->linkTo(*m_desktop, QStringLiteral("lan0"), QStringLiteral("eth0"),
                             QStringLiteral("198.51.100.1"), QStringLiteral("198.51.100.2")));
    QVERIFY(wanUp());
    QVERIFY(m_desktop->ip({QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("default"),
                           QStringLiteral("via"), QStringLiteral("198.51.100.1")}));
    QVERIFY(run(*m_router, {QStringLiteral("sysctl"), QStringLiteral("-qw"),
                            QStringLiteral("net.ipv4.ip_forward=1")}));

    QFile config(m_dir.filePath(QStringLiteral("miniupnpd.conf")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(kConfig);
    config.close();
    QVERIFY(startDaemon());

    // The client lives in the desktop's namespace: its sockets, the
    // discovery's thread and Qt's network thread are all made from here.
    QVERIFY(m_desktop->enter());
}

void TestUpnpRouterNetns::cleanupTestCase()
{
    if (m_desktop)
        m_desktop->leave();
    stopDaemon();
    m_desktop.reset();
    m_router.reset();
    m_isp.reset();
}

void TestUpnpRouterNetns::cleanup()
{
    if (m_daemon > 0)
        ::kill(m_daemon, SIGCONT);
}

// The router's WAN to the isp, its default route and the isp's way back to
// the LAN (the lab has no NAT).
bool TestUpnpRouterNetns::wanUp()
{
    return m_router->linkTo(*m_isp, QStringLiteral("wan0"), QStringLiteral("isp0"),
                            QStringLiteral("100.64.10.2"), QStringLiteral("100.64.10.1"))
           && m_router->ip({QStringLiteral("route"), QStringLiteral("replace"), QStringLiteral("default"),
                            QStringLiteral("via"), QStringLiteral("100.64.10.1")})
           && m_isp->ip({QStringLiteral("route"), QStringLiteral("replace"),
                         QStringLiteral("198.51.100.0/30"), QStringLiteral("via"),
                         QStringLiteral("100.64.10.2")});
}

bool TestUpnpRouterNetns::startDaemon()
{
    const QString pidFile = m_dir.filePath(QStringLiteral("miniupnpd.pid"));
    // The daemon refuses to start while its pid file names a live process.
    QFile::remove(pidFile);
    // It forks into the background and writes its pid there.
    if (!run(*m_router, {kDaemon, QStringLiteral("-f"), m_dir.filePath(QStringLiteral("miniupnpd.conf")),
                         QStringLiteral("-P"), pidFile}))
        return false;
    QFile file(pidFile);
    for (int i = 0; i < 100 && file.size() == 0; ++i)
        QTest::qWait(50);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_daemon = file.readAll().trimmed().toInt();
    return m_daemon > 0 && ::kill(m_daemon, 0) == 0;
}

bool TestUpnpRouterNetns::stopDaemon()
{
    if (m_daemon <= 0)
        return true;
    ::kill(m_daemon, SIGCONT);
    ::kill(m_daemon, SIGTERM);
    for (int i = 0; i < 100 && ::kill(m_daemon, 0) == 0; ++i)
        QTest::qWait(50);
    if (::kill(m_daemon, 0) == 0)
        ::kill(m_daemon, SIGKILL);
    m_daemon = 0;
    return true;
}

std::optional<std::pair<quint64, quint64>> TestUpnpRouterNetns::kernelCounters()
{
    QProcess p;
    p.start(NetNamespace::ipCommand(), {QStringLiteral("-n"), m_router->name(), QStringLiteral("-j"),
                                        QStringLiteral("-s"), QStringLiteral("link"),
                                        QStringLiteral("show"), QStringLiteral("wan0")});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return std::nullopt;
    const QJsonObject stats =
        QJsonDocument::fromJson(p.readAllStandardOutput()).array().at(0).toObject()[QLatin1String("stats64")].toObject();
    return std::pair{quint64(stats[QLatin1String("rx")].toObject()[QLatin1String("bytes")].toDouble()),
                     quint64(stats[QLatin1String("tx")].toObject()[QLatin1String("bytes")].toDouble())};
}

// `count` datagrams of `size` bytes from the desktop through the router to
// the isp, whose closed port answers as it may.
bool TestUpnpRouterNetns::sendUdp(int count, int size)
{
    return run(*m_desktop, {QStringLiteral("python3"), QStringLiteral("-c"),
                            QStringLiteral("import socket, time\n"
                                           "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
                                           "for i in range(%1):\n"
                                           "    s.sendto(b'x' * %2, ('100.64.10.1', 9))\n"
                                           "    if i % 50 == 49: time.sleep(0.002)\n")
                                .arg(count)
                                .arg(size)});
}

void TestUpnpRouterNetns::discoversTheRouter()
{
    UpnpRouter router(limits());
    QSignalSpy found(&router, &Router::discovered);
    router.discover();
    QVERIFY(found.wait(20000));
    const auto routers = found.takeFirst().at(0).value<QList<Router::Location>>();
    QVERIFY2(routers.contains(Router::Location{QUrl(kDescription), kUdn}),
             qPrintable(routers.isEmpty() ? QStringLiteral("none") : routers.first().description.toString()));

    router.use(routers.first());
    const RouterReading out = RouterReading::of(router);
    QCOMPARE(out.reading.problem, Problem::None);
    QCOMPARE(out.described.size(), 1);
    QCOMPARE(out.described.first().friendlyName, QStringLiteral("kalvine test router"));
    QCOMPARE(out.described.first().wans.size(), 1);
    QVERIFY(out.described.first().wans.first().defaultRoute);
    QCOMPARE(out.reading.wan, out.described.first().wans.first().id);
}

void TestUpnpRouterNetns::countsKnownTrafficToTheByte()
{
    UpnpRouter router(limits());
    router.use({QUrl(kDescription), kUdn});
    const RouterReading before = RouterReading::of(router);
    QCOMPARE(before.reading.problem, Problem::None);
    QVERIFY(before.reading.connected);

    QVERIFY(sendUdp(1000, 1000));

    // The kernel's counters on both sides of the reading: when nothing else
    // crossed the WAN meanwhile (an ARP may), the router's are them exactly.
    RouterReading after;
    std::optional<std::pair<quint64, quint64>> kernel;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const auto first = kernelCounters();
        after = RouterReading::of(router);
        kernel = kernelCounters();
        QVERIFY(first && kernel);
        if (*first == *kernel)
            break;
        kernel.reset();
    }
    QVERIFY2(kernel, "the WAN never stood still for a reading");
    QCOMPARE(after.reading.problem, Problem::None);
    QCOMPARE(after.reading.received, kernel->first);
    QCOMPARE(after.reading.sent, kernel->second);
    // 1000 datagrams of 1000 bytes with their UDP, IP and Ethernet headers;
    // an ARP exchange or two may come with them.
    const quint64 sent = after.reading.sent - before.reading.sent;
    QVERIFY2(sent >= 1'042'000 && sent <= 1'042'000 + 200, qPrintable(QString::number(sent)));
    QVERIFY(after.longestPauseMs < 500);
}

void TestUpnpRouterNetns::followsTheWanDownAndUp()
{
    UpnpRouter router(limits());
    router.use({QUrl(kDescription), kUdn});
    const RouterReading up = RouterReading::of(router);
    QCOMPARE(up.reading.problem, Problem::None);
    QVERIFY(up.reading.connected);
    QCOMPARE(up.reading.linkUp, std::optional<bool>(true));

    QVERIFY(m_router->setLink(QStringLiteral("wan0"), "down"));
    const RouterReading down = RouterReading::of(router);
    QCOMPARE(down.reading.problem, Problem::None);
    QVERIFY(!down.reading.connected);
    QCOMPARE(down.reading.linkUp, std::optional<bool>(false));
    // Linux keeps an interface's counters while it is down.
    QVERIFY(down.reading.sent >= up.reading.sent);

    QVERIFY(m_router->setLink(QStringLiteral("wan0"), "up"));
    QVERIFY(m_router->ip({QStringLiteral("route"), QStringLiteral("replace"), QStringLiteral("default"),
                          QStringLiteral("via"), QStringLiteral("100.64.10.1")}));
    const RouterReading back = RouterReading::of(router);
    QCOMPARE(back.reading.problem, Problem::None);
    QVERIFY(back.reading.connected);
    QCOMPARE(back.reading.linkUp, std::optional<bool>(true));
    QVERIFY(back.reading.sent >= down.reading.sent);
}

void TestUpnpRouterNetns::neverWaitsOnAStoppedOrHungDaemon()
{
    UpnpRouter router(limits());
    router.use({QUrl(kDescription), kUdn});
    const RouterReading first = RouterReading::of(router);
    QCOMPARE(first.reading.problem, Problem::None);

    // Stopped: the port is closed and says so at once.
    QVERIFY(stopDaemon());
    const RouterReading stopped = RouterReading::of(router);
    QCOMPARE(stopped.reading.problem, Problem::Unreachable);
    QCOMPARE(stopped.reading.sent, quint64(0));
    QVERIFY2(stopped.longestPauseMs < 500, qPrintable(QString::number(stopped.longestPauseMs)));

    QVERIFY(startDaemon());
    const RouterReading started = RouterReading::of(router);
    QCOMPARE(started.reading.problem, Problem::None);
    // The counters are the kernel's: a daemon that restarts does not restart them.
    QVERIFY(started.reading.sent >= first.reading.sent);

    // Hung: the kernel still takes the connection, nobody answers.
    QVERIFY(::kill(m_daemon, SIGSTOP) == 0);
    const RouterReading hung = RouterReading::of(router);
    QCOMPARE(hung.reading.problem, Problem::Unreachable);
    QVERIFY2(hung.reading.detail.contains(QLatin1String("no answer within")), qPrintable(hung.reading.detail));
    QCOMPARE(hung.reading.sent, quint64(0));
    QVERIFY2(hung.longestPauseMs < 500, qPrintable(QString::number(hung.longestPauseMs)));

    // Hung for ten seconds under a tick a second that asks each time: the
    // ticks keep their pace, a reading still on its way is not asked twice,
    // and every answer is a failure without numbers.
    QList<qint64> ticks;
    QList<Router::Reading> readings;
    qsizetype asked = 0; // readings started by the ticks
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    connect(&tick, &QTimer::timeout, &tick, [&] {
        ticks.append(clock.elapsed());
        asked += router.read() ? 1 : 0;
    });
    const auto collect = connect(&router, &Router::readingReady, this,
                                 [&](const Router::Reading &r) { readings.append(r); });
    tick.start(1000);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 10, 15000);
    tick.stop();
    // Each reading takes about two seconds to fail: about five of ten ticks start one.
    QTRY_COMPARE_WITH_TIMEOUT(readings.size(), asked, 5000);
    QVERIFY2(asked >= 4 && asked <= 6, qPrintable(QString::number(asked)));
    disconnect(collect);
    for (qsizetype i = 1; i < ticks.size(); ++i)
        QVERIFY2(ticks[i] - ticks[i - 1] < 1300, qPrintable(QString::number(ticks[i] - ticks[i - 1])));
    for (const Router::Reading &r : std::as_const(readings)) {
        QCOMPARE(r.problem, Problem::Unreachable);
        QCOMPARE(r.sent, quint64(0));
    }

    QVERIFY(::kill(m_daemon, SIGCONT) == 0);
    const RouterReading thawed = RouterReading::of(router);
    QCOMPARE(thawed.reading.problem, Problem::None);
    QVERIFY(thawed.reading.sent >= started.reading.sent);
    QCOMPARE(thawed.described.size(), 1);
}

void TestUpnpRouterNetns::readsARemadeWanAsARestart()
{
    UpnpRouter router(limits());
    router.use({QUrl(kDescription), kUdn});
    QVERIFY(sendUdp(200, 1000));
    const RouterReading before = RouterReading::of(router);
    QCOMPARE(before.reading.problem, Problem::None);
    QVERIFY(before.reading.sent > 200'000);
    QElapsedTimer between;
    between.start();

    // Deleting one end of a veth deletes both; made again, its counters begin at 0.
    QVERIFY(m_router->ip({QStringLiteral("link"), QStringLiteral("del"), QStringLiteral("wan0")}));
    QVERIFY(wanUp());
    QVERIFY(sendUdp(10, 100));
    const RouterReading after = RouterReading::of(router);
    QCOMPARE(after.reading.problem, Problem::None);
    QVERIFY(after.reading.sent < before.reading.sent);

    const quint64 previous = before.reading.sent;
    const auto step = RouterCounterDelta::between(previous, after.reading.sent,
                                                  previous < RouterCounterDelta::kTop32,
                                                  between.elapsed(), after.reading.upBitsPerSecond);
    QCOMPARE(step.kind, RouterCounterDelta::Kind::Restart);
    QCOMPARE(step.bytes, after.reading.sent);
}

QTEST_GUILESS_MAIN(TestUpnpRouterNetns)
#include "TestUpnpRouterNetns.moc"
