/*
 * Tests the traffic service's helper functions with Qt Test's data-driven slots. They cover
 * checking interface names, reading a uid from a cgroup path, splitting the kernel's count entries
 * into rows for one caller, keeping counts of cgroups that are gone, and finding the cgroup v2
 * mount. Each *_data slot fills a table that the slot of the same name reads back with QFETCH, so
 * the column names and types must match between the two. The rows cases share one set of entries
 * and change only the caller's uid. Their expected lists show what each user may see and how the
 * rest folds into each interface's "other" row.
 */
#include "traffic/GoneCounts.h"
#include "traffic/TrafficRows.h"

#include <QTest>

// QTest::addColumn and QFETCH store values as QVariant, so the optional uid type has to be a
// registered metatype before owner_data can use it as a column.
Q_DECLARE_METATYPE(std::optional<uint>)

namespace {

constexpr quint64 kHere = 4423; // the service's namespace cookie
constexpr quint64 kElsewhere = 316;

const QString kMine = QStringLiteral("/user.slice/user-1000.slice/user@1000.service/app.slice/app-firefox-12.scope");
const QString kTheirs = QStringLiteral("/user.slice/user-1001.slice/user@1001.service/app.slice/app-gnome-terminal-5.scope");
const QString kSystem = QStringLiteral("/system.slice/apt-daily.service");

// Builds a CountEntry with its fields in this order: namespace cookie, cgroup id, interface index,
// program name, bytes received, bytes sent.
CountEntry entry(quint64 netns, quint64 cgroup, quint32 ifindex, const char *program, quint64 received,
                 quint64 sent)
{
    return CountEntry{netns, cgroup, ifindex, QString::fromLatin1(program), received, sent};
}

AppTrafficRow row(const QString &cgroup, const char *program, const char *interface, quint64 received,
                  quint64 sent)
{
    return AppTrafficRow{cgroup, QString::fromLatin1(program), QString::fromLatin1(interface), received, sent};
}

// The catch-all row of one interface: cgroup "other", an empty program, and the bytes of every
// entry the caller may not see by name.
AppTrafficRow other(const char *interface, quint64 received, quint64 sent)
{
    return row(QStringLiteral("other"), "", interface, received, sent);
}

} // namespace

// Needed for the same reason as the optional uid: rows_data puts whole entry lists into a column.
Q_DECLARE_METATYPE(QList<CountEntry>)

class TestTrafficRows : public QObject
{
    Q_OBJECT

private slots:
    void interfaceName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("eth0") << QStringLiteral("eth0") << true;
        QTest::newRow("ppp0") << QStringLiteral("ppp0") << true;
        // 14 characters plus 'x' makes exactly 15 bytes, the longest name that is accepted.
        QTest::newRow("15 bytes") << QStringLiteral("wwp0s20f0u6i12") + u'x' << true;
        QTest::newRow("dots inside") << QStringLiteral("vlan.10") << true;
        // Each of these four Cyrillic letters takes two bytes in UTF-8, so the name is 8 bytes and
        // passes.
        QTest::newRow("non-ASCII within 15 bytes") << QStringLiteral("сеть") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("16 bytes") << QStringLiteral("abcdefghijklmnop") << false;
        // Eight two-byte letters make 16 bytes, one past the limit, even though the name has only
        // 8 characters.
        QTest::newRow("8 letters, 16 bytes in UTF-8") << QStringLiteral("интерфе") + u'й' << false;
        QTest::newRow("dot") << QStringLiteral(".") << false;
        QTest::newRow("dot dot") << QStringLiteral("..") << false;
        QTest::newRow("slash: a path") << QStringLiteral("../../etc") << false;
        QTest::newRow("colon: an alias") << QStringLiteral("eth0:1") << false;
        QTest::newRow("space") << QStringLiteral("eth 0") << false;
        QTest::newRow("tab") << QStringLiteral("eth\t0") << false;
        QTest::newRow("newline") << QStringLiteral("eth0\n") << false;
        // The literal is split so that "\0" and "0" stay two characters rather than one octal
        // escape, and the explicit length 5 keeps the embedded zero byte in the QString.
        QTest::newRow("zero byte") << QString::fromLatin1("eth\0" "0", 5) << false;
        // An unpaired high surrogate has no UTF-8 encoding, so the name is refused before its byte
        // length matters.
        QTest::newRow("lone surrogate") << QString(QChar(0xd800)) << false;
    }

    void interfaceName()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(TrafficRows::isInterfaceName(name), valid);
    }

    void owner_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<uint>>("uid");
        QTest::newRow("an application of 1000") << kMine << std::optional<uint>(1000);
        QTest::newRow("a session scope") << QStringLiteral("/user.slice/user-42.slice/session-3.scope")
                                         << std::optional<uint>(42);
        QTest::newRow("root's slice") << QStringLiteral("/user.slice/user-0.slice/session-1.scope")
                                      << std::optional<uint>(0);
        // Only the first user-N.slice in the path counts: 1001 owns the whole subtree, including a
        // user-1000.slice nested inside it.
        QTest::newRow("another user's slice made inside one's own belongs to the first")
            << QStringLiteral("/user.slice/user-1001.slice/user@1001.service/user-1000.slice/x.scope")
            << std::optional<uint>(1001);
        QTest::newRow("a system service") << kSystem << std::optional<uint>();
        QTest::newRow("the root") << QStringLiteral("/") << std::optional<uint>();
        QTest::newRow("user.slice alone") << QStringLiteral("/user.slice") << std::optional<uint>();
        // The digits must be a canonical decimal: no leading zero, no sign, and at least one
        // digit.
        QTest::newRow("leading zero") << QStringLiteral("/user.slice/user-01000.slice") << std::optional<uint>();
        QTest::newRow("sign") << QStringLiteral("/user.slice/user-+1000.slice") << std::optional<uint>();
        QTest::newRow("no number") << QStringLiteral("/user.slice/user-.slice") << std::optional<uint>();
        QTest::newRow("name inside a longer one") << QStringLiteral("/a/xuser-1000.slice")
                                                  << std::optional<uint>();
        // 4294967294 is the largest uid that is accepted; 4294967295 equals (uid_t)-1 and is
        // refused, and 4294967296 no longer fits in 32 bits.
        QTest::newRow("largest uid") << QStringLiteral("/user-4294967294.slice") << std::optional<uint>(4294967294u);
        QTest::newRow("(uid_t)-1 is nobody's") << QStringLiteral("/user-4294967295.slice") << std::optional<uint>();
        QTest::newRow("beyond 32 bits") << QStringLiteral("/user-4294967296.slice") << std::optional<uint>();
    }

    void owner()
    {
        QFETCH(QString, path);
        QFETCH(std::optional<uint>, uid);
        QCOMPARE(TrafficRows::ownerOf(path), uid);
    }

    void rows_data()
    {
        QTest::addColumn<QList<CountEntry>>("entries");
        QTest::addColumn<uint>("caller");
        QTest::addColumn<QList<AppTrafficRow>>("expected");

        // ppp0 is 3 and wlan0 2 here; 5 is an interface not asked for.
        const QList<CountEntry> mixed{
            entry(kHere, 10, 3, "firefox", 5000, 700),
            entry(kHere, 10, 3, "firefox-bin", 10, 20),
            entry(kHere, 11, 3, "bash", 300, 40),
            entry(kHere, 12, 3, "apt", 9000, 100),
            entry(kHere, 10, 2, "firefox", 1, 2),
            entry(kHere, 10, 5, "firefox", 77, 77),
            // The same interface number in another namespace is another link.
            entry(kElsewhere, 10, 3, "firefox", 123456, 123456),
            // Sockets of unknown namespace (the kernel's own) are on no link.
            entry(0, 1, 3, "", 64, 64),
            // A cgroup gone before it was seen.
            entry(kHere, 99, 3, "curl", 50, 5),
        };
        // Trace for caller 1000: only cgroup 10 (kMine) is shown by name, as one row per program.
        // ppp0's other gets bash 300, apt 9000 and curl 50, which makes 9350 received and 145
        // sent. Index 5, the kElsewhere namespace and namespace 0 are dropped before any row is
        // made.
        QTest::newRow("a user sees its own cgroups, the rest is other")
            << mixed << 1000u
            << QList<AppTrafficRow>{row(kMine, "firefox", "ppp0", 5000, 700),
                                    row(kMine, "firefox-bin", "ppp0", 10, 20),
                                    other("ppp0", 300 + 9000 + 50, 40 + 100 + 5),
                                    row(kMine, "firefox", "wlan0", 1, 2), other("wlan0", 0, 0)};
        // Now firefox's wlan0 bytes belong to someone else, so they move into wlan0's other row
        // (1, 2), and only bash keeps a named row.
        QTest::newRow("another user sees its own")
            << mixed << 1001u
            << QList<AppTrafficRow>{row(kTheirs, "bash", "ppp0", 300, 40),
                                    other("ppp0", 5000 + 10 + 9000 + 50, 700 + 20 + 100 + 5),
                                    other("wlan0", 1, 2)};
        QTest::newRow("a user with no cgroups sees other alone")
            << mixed << 2000u
            << QList<AppTrafficRow>{other("ppp0", 5000 + 10 + 300 + 9000 + 50, 700 + 20 + 40 + 100 + 5),
                                    other("wlan0", 1, 2)};
        // Root sees each cgroup with a known path, ordered by path, so "/system.slice" comes
        // before both user slices. Only cgroup 99, which has no path, is left in other. Cgroup 1
        // has the known path "/" but never shows, because its namespace is 0.
        QTest::newRow("root sees every cgroup that exists, sorted by path")
            << mixed << 0u
            << QList<AppTrafficRow>{row(kSystem, "apt", "ppp0", 9000, 100),
                                    row(kMine, "firefox", "ppp0", 5000, 700),
                                    row(kMine, "firefox-bin", "ppp0", 10, 20),
                                    row(kTheirs, "bash", "ppp0", 300, 40), other("ppp0", 50, 5),
                                    row(kMine, "firefox", "wlan0", 1, 2), other("wlan0", 0, 0)};
        // With no entries, each requested interface still gets an other row of zeros.
        QTest::newRow("nothing counted yet: other holds zero")
            << QList<CountEntry>{} << 1000u
            << QList<AppTrafficRow>{other("ppp0", 0, 0), other("wlan0", 0, 0)};
    }

    void rows()
    {
        QFETCH(QList<CountEntry>, entries);
        QFETCH(uint, caller);
        QFETCH(QList<AppTrafficRow>, expected);
        // The entries refer to interfaces by index and to cgroups by id; these two maps give their
        // names. Index 5 and cgroup 99 are left out on purpose.
        const QHash<quint32, QString> interfaces{{3, QStringLiteral("ppp0")}, {2, QStringLiteral("wlan0")}};
        const QHash<quint64, QString> paths{{10, kMine}, {11, kTheirs}, {12, kSystem}, {1, QStringLiteral("/")}};
        const QList<AppTrafficRow> rows = TrafficRows::rowsFor(entries, kHere, interfaces, paths, caller);
        QCOMPARE(rows, expected);
    }

    // Whoever asks, the rows of an interface add up to what it counted in
    // this namespace: nothing is shown twice or lost by the split.
    void rowsAddUp_data()
    {
        QTest::addColumn<uint>("caller");
        QTest::newRow("root") << 0u;
        QTest::newRow("1000") << 1000u;
        QTest::newRow("1001") << 1001u;
        QTest::newRow("nobody") << 65534u;
    }

    void rowsAddUp()
    {
        QFETCH(uint, caller);
        QList<CountEntry> entries;
        quint64 received = 0;
        quint64 sent = 0;
        // Cgroups 9 to 13 with two programs each make ten entries: 2 × (9+10+11+12+13) × 1000 =
        // 110000 bytes received and 110 bytes sent. Cgroup 9 has no path, and 13 is "/", which has
        // no owner.
        for (quint64 cgroup = 9; cgroup <= 13; ++cgroup) {
            for (const char *program : {"a", "b"}) {
                entries.append(entry(kHere, cgroup, 3, program, cgroup * 1000, cgroup));
                received += cgroup * 1000;
                sent += cgroup;
            }
        }
        const QHash<quint64, QString> paths{{10, kMine}, {11, kTheirs}, {12, kSystem}, {13, QStringLiteral("/")}};
        const QList<AppTrafficRow> rows =
            TrafficRows::rowsFor(entries, kHere, {{3, QStringLiteral("ppp0")}}, paths, caller);
        quint64 rowsReceived = 0;
        quint64 rowsSent = 0;
        for (const AppTrafficRow &r : rows) {
            rowsReceived += r.received;
            rowsSent += r.sent;
        }
        QCOMPARE(rowsReceived, received);
        QCOMPARE(rowsSent, sent);
        // Every caller's list ends with the other row, even when no bytes fall into it.
        QCOMPARE(rows.last().cgroup, QStringLiteral("other"));
    }

    // A gone cgroup named while it lived keeps its rows; one never named,
    // and a user's rows beyond its allowance, go to the interface's other;
    // a key that comes back with a gone cgroup's last packets adds to its
    // row. The bytes always add up.
    void goneCounts()
    {
        // Cgroup 10 is named by its first add. The later adds with an empty path still join it,
        // because the path is kept per cgroup id. Cgroup 99 is never named, so it stays out of
        // paths().
        GoneCounts gone(kHere);
        gone.add(entry(kHere, 10, 3, "firefox", 100, 10), kMine);
        gone.add(entry(kHere, 99, 3, "curl", 50, 5), QString());
        gone.add(entry(kHere, 10, 3, "firefox", 7, 1), QString());
        gone.add(entry(kHere, 10, 2, "firefox", 3, 3), QString());
        const QHash<quint64, QString> paths = gone.paths();
        QCOMPARE(paths, (QHash<quint64, QString>{{10, kMine}}));
        const QList<AppTrafficRow> rows = TrafficRows::rowsFor(
            gone.entries(), kHere, {{3, QStringLiteral("ppp0")}, {2, QStringLiteral("wlan0")}}, paths, 0);
        // The key (10, 3, firefox) came back with 7 and 1 more bytes, so its row is 100+7 = 107
        // received and 10+1 = 11 sent.
        QCOMPARE(rows, (QList<AppTrafficRow>{row(kMine, "firefox", "ppp0", 107, 11), other("ppp0", 50, 5),
                                              row(kMine, "firefox", "wlan0", 3, 3), other("wlan0", 0, 0)}));
    }

    void goneCountsPerUser()
    {
        GoneCounts gone(kHere);
        constexpr int beyond = 5;
        // One uid adds 5 more named cgroups than kRowsPerUser allows; each sends 1 byte received.
        for (int i = 0; i < GoneCounts::kRowsPerUser + beyond; ++i) {
            CountEntry hostile = entry(kHere, 1000 + i, 3, "x", 1, 1);
            hostile.uid = 1001;
            gone.add(hostile, kTheirs + QString::number(i));
        }
        CountEntry mine = entry(kHere, 10, 3, "firefox", 100, 10);
        mine.uid = 1000;
        gone.add(mine, kMine);
        // The cap applies to each user, so uid 1000's single row is still named beside the 1001
        // rows that fit.
        QCOMPARE(gone.paths().size(), GoneCounts::kRowsPerUser + 1);
        QVERIFY(gone.paths().contains(10));
        quint64 other = 0;
        quint64 all = 0;
        for (const CountEntry &e : gone.entries()) {
            all += e.received;
            // Entries with cgroup 0 hold the bytes of rows beyond a user's allowance.
            if (e.cgroup == 0)
                other += e.received;
        }
        // The 5 rows over the limit, at 1 byte each, end up as 5 bytes in other. The total,
        // kRowsPerUser + 5 + 100, shows that no byte was lost.
        QCOMPARE(other, quint64(beyond));
        QCOMPARE(all, quint64(GoneCounts::kRowsPerUser + beyond + 100));
    }

    void cgroup2Root_data()
    {
        // The input is in /proc/mounts form: device, mount point, type, options, then two numbers.
        // Only the type field decides whether a line is a match.
        QTest::addColumn<QByteArray>("mounts");
        QTest::addColumn<QString>("root");
        QTest::newRow("a desktop") << QByteArray("sysfs /sys sysfs rw 0 0\n"
                                                 "cgroup2 /sys/fs/cgroup cgroup2 rw,nosuid 0 0\n")
                                   << QStringLiteral("/sys/fs/cgroup");
        // A tmpfs mounted at /sys/fs/cgroup is not cgroup2, so the nested unified mount is the one
        // returned.
        QTest::newRow("hybrid")
            << QByteArray("tmpfs /sys/fs/cgroup tmpfs ro 0 0\n"
                          "cgroup2 /sys/fs/cgroup/unified cgroup2 rw 0 0\n"
                          "cgroup /sys/fs/cgroup/cpu cgroup rw,cpu 0 0\n")
            << QStringLiteral("/sys/fs/cgroup/unified");
        // Mount points escape a space as the octal sequence \040, and the result is the decoded
        // path.
        QTest::newRow("a space in the path") << QByteArray("none /mnt/my\\040cgroups cgroup2 rw 0 0\n")
                                             << QStringLiteral("/mnt/my cgroups");
        QTest::newRow("the first of two") << QByteArray("cgroup2 /a cgroup2 rw 0 0\ncgroup2 /b cgroup2 rw 0 0\n")
                                          << QStringLiteral("/a");
        // Without any cgroup2 line, the result is a null QString.
        QTest::newRow("v1 only") << QByteArray("cgroup /sys/fs/cgroup/cpu cgroup rw,cpu 0 0\n") << QString();
        QTest::newRow("empty") << QByteArray() << QString();
    }

    void cgroup2Root()
    {
        QFETCH(QByteArray, mounts);
        QFETCH(QString, root);
        QCOMPARE(TrafficRows::cgroup2Root(mounts), root);
    }
};

QTEST_GUILESS_MAIN(TestTrafficRows)
#include "TestTrafficRows.moc"
