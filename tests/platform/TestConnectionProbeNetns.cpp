#include "../support/NetNamespace.h"
#include "platform/LinuxConnectionProbe.h"

#include <QtTest>

#include <cstring>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <memory>
#include <net/if.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The kernel marks a link running from deferred work, up to a second after its
// carrier comes: ask again until then, as the strip's next tick would.
constexpr int kSettle = 3000;

} // namespace

// The real probe inside a network namespace of the test's own, with a
// point-to-point TUN link standing in for a dial-up or mobile connection.
class TestConnectionProbeNetns : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void defaultRouteThroughTun();
    void linkNamesOneInterface();

private:
    bool ip(const char *command); // the words of an ip command, run in the namespace
    bool attach(const char *name);

    std::unique_ptr<NetNamespace> m_netns;
    QList<int> m_tunFds; // holding a TUN device open gives it its carrier
};

bool TestConnectionProbeNetns::ip(const char *command)
{
    return m_netns->ip(QString::fromLatin1(command).split(u' '));
}

bool TestConnectionProbeNetns::attach(const char *name)
{
    const int fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    ifreq request;
    std::memset(&request, 0, sizeof request);
    std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    if (::ioctl(fd, TUNSETIFF, &request) < 0) {
        ::close(fd);
        return false;
    }
    m_tunFds.append(fd);
    return true;
}

void TestConnectionProbeNetns::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("needs root to make a network namespace (run the root tests as root, as CI does)");
    if (NetNamespace::ipCommand().isEmpty())
        QSKIP("the ip command is missing (Debian package iproute2)");

    m_netns = std::make_unique<NetNamespace>(QStringLiteral("kalvine-test"));
    if (!m_netns->isValid()) {
        const QString why = m_netns->error();
        m_netns.reset();
        QSKIP(qPrintable(QStringLiteral("cannot make a network namespace here: ") + why));
    }

    // The probe reads /proc/net, which is this process's namespace: enter
    // the new one on the main thread, the one /proc/self stands for.
    QVERIFY(m_netns->enter());
}

void TestConnectionProbeNetns::cleanup()
{
    for (const int fd : std::as_const(m_tunFds))
        ::close(fd);
    m_tunFds.clear();
    if (!m_netns)
        return;
    // Whatever a test left behind; errors only mean it is gone already.
    for (const char *name : {"tun0", "tun1"}) {
        QProcess del;
        del.start(NetNamespace::ipCommand(), {QStringLiteral("-n"), m_netns->name(),
                                              QStringLiteral("link"), QStringLiteral("del"),
                                              QLatin1String(name)});
        del.waitForFinished(10000);
    }
}

void TestConnectionProbeNetns::cleanupTestCase()
{
    cleanup();
    m_netns.reset(); // back to the test's own namespace, and the new one removed
}

void TestConnectionProbeNetns::defaultRouteThroughTun()
{
    LinuxConnectionProbe probe;
    QVERIFY2(!probe.isOnLine(QString()), "a new namespace has no connection");

    QVERIFY(ip("tuntap add dev tun0 mode tun"));
    QVERIFY(ip("addr add 10.213.0.1 peer 10.213.0.2 dev tun0"));
    QVERIFY(ip("link set tun0 up"));
    QVERIFY(ip("route add default dev tun0"));
    QVERIFY2(!probe.isOnLine(QString()), "a link switched on but not connected carries nothing");

    QVERIFY(attach("tun0"));
    QTRY_VERIFY2_WITH_TIMEOUT(probe.isOnLine(QString()), "connected link with the default route",
                              kSettle);

    QVERIFY(ip("route del default"));
    QVERIFY2(!probe.isOnLine(QString()), "the default route is gone");

    QVERIFY(ip("route add default dev tun0"));
    QVERIFY(probe.isOnLine(QString()));
    QVERIFY(ip("link del tun0"));
    QVERIFY2(!probe.isOnLine(QString()), "the link is gone");
}

void TestConnectionProbeNetns::linkNamesOneInterface()
{
    LinuxConnectionProbe probe;
    QVERIFY(ip("tuntap add dev tun0 mode tun"));
    QVERIFY(attach("tun0"));
    QVERIFY(ip("link set tun0 up"));
    QVERIFY(ip("route add default dev tun0"));
    QTRY_VERIFY_WITH_TIMEOUT(probe.isOnLine(QString()), kSettle);
    QVERIFY(probe.isOnLine(QStringLiteral("tun0")));

    QVERIFY2(!probe.isOnLine(QStringLiteral("wwan0")), "the named link does not exist");

    QVERIFY(ip("tuntap add dev tun1 mode tun"));
    QVERIFY2(!probe.isOnLine(QStringLiteral("tun1")), "the named link is down");

    QVERIFY(attach("tun1"));
    QVERIFY(ip("link set tun1 up"));
    QTRY_VERIFY2_WITH_TIMEOUT(probe.isOnLine(QStringLiteral("tun1")),
                              "the named link is up, with no route", kSettle);

    QVERIFY(ip("route del default"));
    QVERIFY(!probe.isOnLine(QString()));
    QVERIFY2(probe.isOnLine(QStringLiteral("tun0")), "a named link counts regardless of routes");
}

QTEST_GUILESS_MAIN(TestConnectionProbeNetns)
#include "TestConnectionProbeNetns.moc"
