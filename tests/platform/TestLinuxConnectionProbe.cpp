/*
 * Checks LinuxConnectionProbe against route files and interface flags written into a temporary
 * folder. v4 and v6 build lines of the two route tables, and each fixtures_data row gives both
 * route files, the interface flags as name=flags and an optional link name. fixtures writes the
 * files, points the probe at them and compares isOnLine with the list from interfaces(). Without a
 * link, the probe is on line when a usable default route, IPv4 or IPv6, leaves through an
 * interface other than loopback that is up and running; with a link, that interface's own flags
 * alone decide. socketFlags checks the probe built without roots against the host.
 */
#include "platform/LinuxConnectionProbe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Interface flags as the kernel writes them into /sys/class/net/<if>/flags.
const char *const kUp = "0x1043";        // up, running, broadcast, multicast
const char *const kDown = "0x1002";      // switched off
const char *const kNoCarrier = "0x1003"; // switched on, cable out or modem idle
const char *const kPppUp = "0x10d1";     // point-to-point, up, running
const char *const kLoUp = "0x49";        // loopback, up, running

// The heading line of /proc/net/route; every row with IPv4 route data starts with it, so the probe
// has to skip it.
const char *const kV4Heading =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// Builds one tab-separated /proc/net/route line: interface, destination, a fixed gateway, flags,
// zero reference count, use and metric, the mask, then zero MTU, window and IRTT, with addresses
// in hex as the kernel writes them.
QByteArray v4(const char *iface, const char *destination, const char *flags, const char *mask)
{
    return QByteArray(iface) + '\t' + destination + "\t010200C0\t" + flags + "\t0\t0\t0\t" + mask
           + "\t0\t0\t0\n";
}

QByteArray v4Default(const char *iface)
{
    // Zero destination and zero mask make a default route; other rows change the flags or the mask
    // to show what keeps a line from counting.
    return v4(iface, "00000000", "0003", "00000000");
}

// Builds one /proc/net/ipv6_route line: the given destination and prefix length, an all-zero
// source with zero prefix, a fixed next hop, metric, reference and use counts, then the given
// flags and interface.
QByteArray v6(const char *destination, const char *prefix, const char *flags, const char *iface)
{
    return QByteArray(destination) + ' ' + prefix + " 00000000000000000000000000000000 00 "
           + "fe800000000000000000000000000001 00000400 00000002 00000000 " + flags + "     "
           + iface + '\n';
}

const char *const kZero6 = "00000000000000000000000000000000";

// Creates the parent folders first, ignoring whether that worked, and reports success only when
// the file opens and every byte is written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestLinuxConnectionProbe : public QObject
{
    Q_OBJECT

private slots:
    void fixtures_data();
    void fixtures();
    void socketFlags();
};

void TestLinuxConnectionProbe::fixtures_data()
{
    QTest::addColumn<QByteArray>("route");     // /proc/net/route, empty: no file
    QTest::addColumn<QByteArray>("ipv6Route"); // /proc/net/ipv6_route, empty: no file
    QTest::addColumn<QStringList>("interfaces"); // "name=flags"
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("onLine");

    // A route to the local network only; the "no default route" row shows that a non-default line
    // never makes the probe on line.
    const QByteArray lanRoute = v4("eth0", "000200C0", "0001", "00FFFFFF");
    const QByteArray loReject6 = v6(kZero6, "00", "00200200", "lo");
    const QStringList lan = {QStringLiteral("lo=") + kLoUp, QStringLiteral("eth0=") + kUp};

    QTest::newRow("no route files") << QByteArray() << QByteArray() << lan << QString() << false;
    QTest::newRow("no default route")
        << (kV4Heading + lanRoute) << loReject6 << lan << QString() << false;
    QTest::newRow("default via eth0 up")
        << (kV4Heading + v4Default("eth0") + lanRoute) << loReject6 << lan << QString() << true;
    QTest::newRow("default via lo")
        << (kV4Heading + v4Default("lo")) << QByteArray() << lan << QString() << false;
    // An interface that is down, or switched on but not running, does not carry the default route.
    QTest::newRow("default via eth0 down")
        << (kV4Heading + v4Default("eth0")) << QByteArray()
        << QStringList{QStringLiteral("eth0=") + kDown} << QString() << false;
    QTest::newRow("default via eth0 without carrier")
        << (kV4Heading + v4Default("eth0")) << QByteArray()
        << QStringList{QStringLiteral("eth0=") + kNoCarrier} << QString() << false;
    // A default route through an interface with no flags file under sys/class/net counts for
    // nothing.
    QTest::newRow("default via an interface that is gone")
        << (kV4Heading + v4Default("ppp0")) << QByteArray() << lan << QString() << false;
    QTest::newRow("default via ppp0 up")
        << (kV4Heading + v4("ppp0", "00000000", "0001", "00000000")) << QByteArray()
        << QStringList{QStringLiteral("ppp0=") + kPppUp} << QString() << true;
    // Every default route is tried, not only the first one listed.
    QTest::newRow("second default route up, first down")
        << (kV4Heading + v4Default("eth0") + v4Default("ppp0")) << QByteArray()
        << QStringList{QStringLiteral("eth0=") + kDown, QStringLiteral("ppp0=") + kPppUp}
        << QString() << true;
    QTest::newRow("default route not up")
        << (kV4Heading + v4("eth0", "00000000", "0002", "00000000")) << QByteArray() << lan
        << QString() << false;
    // The flags match the ppp0 row; only the mask differs, and a zero destination with a nonzero
    // mask covers only part of the addresses.
    QTest::newRow("half of the addresses is no default")
        << (kV4Heading + v4("tun0", "00000000", "0001", "00000080")) << QByteArray()
        << QStringList{QStringLiteral("tun0=") + kPppUp} << QString() << false;
    QTest::newRow("IPv6 only, via wwan0 up")
        << QByteArray(kV4Heading) << (v6(kZero6, "00", "00450003", "wwan0") + loReject6)
        << QStringList{QStringLiteral("wwan0=") + kPppUp} << QString() << true;
    QTest::newRow("IPv6 unreachable default on lo")
        << QByteArray(kV4Heading) << loReject6 << lan << QString() << false;
    QTest::newRow("IPv6 rejecting default on eth0")
        << QByteArray(kV4Heading) << v6(kZero6, "00", "00000201", "eth0") << lan << QString()
        << false;
    QTest::newRow("IPv6 prefix is no default")
        << QByteArray(kV4Heading)
        << v6("20010db8000000000000000000000000", "20", "00000001", "eth0") << lan << QString()
        << false;
    // Short lines, non-hex fields and blank lines are skipped without making the probe on line.
    QTest::newRow("malformed lines only")
        << (kV4Heading + QByteArray("eth0\t00000000\n") + "eth0 0000 x 0003 0 0 0 0000\n"
            + "eth0\t00000000\t0\tzz\t0\t0\t0\t00000000\n" + "\n\t\n")
        << QByteArray("00 00 eth0\n" + QByteArray(kZero6) + " 00 garbage\n") << lan << QString()
        << false;
    // A bad line does not stop the reading; the valid default after it still counts.
    QTest::newRow("malformed lines before a good one")
        << (kV4Heading + QByteArray("eth0\t00000000\n") + v4Default("eth0"))
        << QByteArray("garbage\n") << lan << QString() << true;
    // Interface flags that are not a hex number count as not up.
    QTest::newRow("malformed interface flags")
        << (kV4Heading + v4Default("eth0")) << QByteArray()
        << QStringList{QStringLiteral("eth0=up")} << QString() << false;

    const QByteArray lanDefault = kV4Heading + v4Default("eth0");
    // Once a link is named, only that interface decides, so the default route through eth0 no
    // longer helps.
    QTest::newRow("link absent") << lanDefault << QByteArray() << lan
                                 << QStringLiteral("ppp0") << false;
    QTest::newRow("link down") << lanDefault << QByteArray()
                               << (lan + QStringList{QStringLiteral("ppp0=") + kDown})
                               << QStringLiteral("ppp0") << false;
    // A named link that is up and running is on line even with no route at all.
    QTest::newRow("link up without any route")
        << QByteArray(kV4Heading) << QByteArray()
        << QStringList{QStringLiteral("ppp0=") + kPppUp} << QStringLiteral("ppp0") << true;
    QTest::newRow("link up beside the default route")
        << lanDefault << QByteArray() << (lan + QStringList{QStringLiteral("wwan0=") + kUp})
        << QStringLiteral("wwan0") << true;
    // Loopback is accepted as a named link, though interfaces() leaves it out.
    QTest::newRow("link naming loopback") << lanDefault << QByteArray() << lan
                                          << QStringLiteral("lo") << true;
    // A name containing a slash is refused instead of being used to reach another folder.
    QTest::newRow("link naming a path") << lanDefault << QByteArray() << lan
                                        << QStringLiteral("../net/eth0") << false;
    // Sixteen characters, one more than a Linux interface name can hold, so the name is refused.
    QTest::newRow("link name too long") << lanDefault << QByteArray() << lan
                                        << QStringLiteral("eth0eth0eth0eth0") << false;
}

void TestLinuxConnectionProbe::fixtures()
{
    QFETCH(QByteArray, route);
    QFETCH(QByteArray, ipv6Route);
    QFETCH(QStringList, interfaces);
    QFETCH(QString, link);
    QFETCH(bool, onLine);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString proc = root.filePath(QStringLiteral("proc"));
    const QString sys = root.filePath(QStringLiteral("sys"));
    QVERIFY(QDir().mkpath(proc + QLatin1String("/net")));
    QVERIFY(QDir().mkpath(sys + QLatin1String("/class/net")));
    if (!route.isEmpty())
        QVERIFY(writeFile(proc + QLatin1String("/net/route"), route));
    if (!ipv6Route.isEmpty())
        QVERIFY(writeFile(proc + QLatin1String("/net/ipv6_route"), ipv6Route));
    // Each name=flags entry becomes sys/class/net/<name>/flags ending in a newline, as the kernel
    // writes it.
    for (const QString &entry : interfaces) {
        const QStringList pair = entry.split(u'=');
        QVERIFY(writeFile(sys + QLatin1String("/class/net/") + pair.at(0) + QLatin1String("/flags"),
                          pair.at(1).toLatin1() + '\n'));
    }

    // The probe is pointed at the temporary proc and sys folders instead of its defaults.
    LinuxConnectionProbe probe(proc, sys);
    QCOMPARE(probe.isOnLine(link), onLine);
    // Every interface but loopback may be chosen, by name.
    QStringList names;
    for (const QString &entry : interfaces) {
        if (entry.section(u'=', 0, 0) != QLatin1String("lo"))
            names.append(entry.section(u'=', 0, 0));
    }
    // Sorted here, so interfaces() must return its names in sorted order; interfaces that are down
    // are still listed.
    names.sort();
    QCOMPARE(probe.interfaces(), names);
}

// The probe as the program builds it asks the flags of a socket.
void TestLinuxConnectionProbe::socketFlags()
{
    LinuxConnectionProbe probe;
    // Relies on the host having loopback up and no interface of this name.
    QVERIFY(probe.isOnLine(QStringLiteral("lo")));
    QVERIFY(!probe.isOnLine(QStringLiteral("kalvinenone0")));
    QVERIFY(!probe.interfaces().contains(QStringLiteral("lo")));
}

QTEST_GUILESS_MAIN(TestLinuxConnectionProbe)
#include "TestLinuxConnectionProbe.moc"
