// kalvine-traffic on the real kernel: programs in application scopes send
// known bytes over a veth link between two network namespaces, and the
// service, on a bus with its own policy, tells each caller its share.
#include "platform/AppTrafficWire.h"
#include "TrafficProxy.h"
#include "../support/NetNamespace.h"
#include "../support/ScopeSenders.h"
#include "../support/SystemLikeBus.h"
#include "../support/TestCgroups.h"
#include "../support/TrafficServiceProcess.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <limits>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

// What the service may keep resident after any calls.
constexpr quint64 kResidentLimitKiB = 20 * 1024;

const QString kLink = QStringLiteral("vA");
const QString kFar = QStringLiteral("192.0.2.2");
// Listens once it is let go, under its own name, and reads one connection
// to its end.
const QString kServer = QStringLiteral(
    "import socket, sys\n"
    "sys.stdin.readline()\n"
    "open('/proc/self/comm', 'w').write('kalserver')\n"
    "s = socket.socket()\n"
    "s.bind((sys.argv[1], 5001))\n"
    "s.listen()\n"
    "print('listening', flush=True)\n"
    "c, _ = s.accept()\n"
    "while c.recv(65536):\n"
    "    pass\n");

const QString kClient = QStringLiteral(
    "import socket, sys\n"
    "c = socket.create_connection((sys.argv[1], 5001))\n"
    "c.sendall(b'x' * int(sys.argv[2]))\n"
    "c.close()\n");

// As nobody: a new program name for each socket, one small datagram from
// each, as many as the kernel's map once held keys.
const QString kNameChanger = QStringLiteral(
    "import socket, sys\n"
    "sys.stdin.readline()\n"
    "for i in range(int(sys.argv[2])):\n"
    "    open('/proc/self/comm', 'w').write('k%d' % i)\n"
    "    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
    "    s.sendto(b'x', (sys.argv[1], 9))\n"
    "    s.close()\n");

// Makes a socket in each cgroup given (moving itself there first, since a
// socket's cgroup is its maker's when it is made), sends one datagram from
// each, and leaves them all.
const QString kScopeHopper = QStringLiteral(
    "import socket, sys\n"
    "home = open('/proc/self/cgroup').read().split('::')[1].strip()\n"
    "root, target = sys.argv[1], sys.argv[2]\n"
    "for path in sys.stdin.read().split():\n"
    "    open(root + path + '/cgroup.procs', 'w').write('0')\n"
    "    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
    "    s.sendto(b'x', (target, 9))\n"
    "    s.close()\n"
    "open(root + home + '/cgroup.procs', 'w').write('0')\n");

// Makes its socket when told, sends on it when told again.
const QString kEarlySocket = QStringLiteral(
    "import socket, sys\n"
    "sys.stdin.readline()\n"
    "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
    "print('made', flush=True)\n"
    "sys.stdin.readline()\n"
    "for _ in range(int(sys.argv[2])):\n"
    "    s.sendto(b'x' * int(sys.argv[3]), (sys.argv[1], 9))\n"
    "print('sent', flush=True)\n");

// Speaks D-Bus on the bus's socket by hand, so that one message of the
// largest size the bus admits is built once and sent many times: Counts
// with millions of one-letter names. Waits for every answer.
const QString kHugeCaller = QStringLiteral(
    "import os, socket, struct, sys\n"
    "path, calls, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])\n"
    "s = socket.socket(socket.AF_UNIX)\n"
    "s.connect(path)\n"
    "s.sendall(b'\\0AUTH EXTERNAL ' + str(os.getuid()).encode().hex().encode() + b'\\r\\n')\n"
    "assert s.recv(4096).startswith(b'OK')\n"
    "s.sendall(b'BEGIN\\r\\n')\n"
    "def message(serial, fields, signature, body):\n"
    "    out = bytearray(struct.pack('<cBBBII', b'l', 1, 0, 1, len(body), serial))\n"
    "    array = bytearray()\n"
    "    for code, sig, value in fields + ([(8, 'g', signature)] if signature else []):\n"
    "        while (16 + len(array)) % 8: array.append(0)\n"
    "        v = value.encode()\n"
    "        array += bytes([code, 1]) + sig.encode() + b'\\0'\n"
    "        if sig == 'g':\n"
    "            array += bytes([len(v)]) + v + b'\\0'\n"
    "        else:\n"
    "            while (16 + len(array)) % 4: array.append(0)\n"
    "            array += struct.pack('<I', len(v)) + v + b'\\0'\n"
    "    out += struct.pack('<I', len(array)) + array\n"
    "    while len(out) % 8: out.append(0)\n"
    "    return bytes(out) + body\n"
    "bus = [(1, 'o', '/org/freedesktop/DBus'), (2, 's', 'org.freedesktop.DBus'), (3, 's', 'Hello'),\n"
    "       (6, 's', 'org.freedesktop.DBus')]\n"
    "s.sendall(message(1, bus, '', b''))\n"
    "names = (size - 512) // 8\n"
    "body = struct.pack('<I', names * 8 - 2) + b'\\1\\0\\0\\0a\\0\\0\\0' * names\n"
    "body = body[:-2]\n"
    "call = [(1, 'o', '/io/github/kalvine/Traffic'), (2, 's', 'io.github.kalvine.Traffic1'),\n"
    "        (3, 's', 'Counts'), (6, 's', 'io.github.kalvine.Traffic')]\n"
    "for serial in range(2, calls + 2):\n"
    "    s.sendall(message(serial, call, 'as', body))\n"
    "data, answers = b'', 0\n"
    "while answers < calls + 1:\n"
    "    while len(data) < 16 or len(data) < 16 + ((struct.unpack('<I', data[12:16])[0] + 7) & ~7)\\\n"
    "            + struct.unpack('<I', data[4:8])[0]:\n"
    "        more = s.recv(1 << 20)\n"
    "        assert more, 'the bus hung up'\n"
    "        data += more\n"
    "    end = 16 + ((struct.unpack('<I', data[12:16])[0] + 7) & ~7) + struct.unpack('<I', data[4:8])[0]\n"
    "    answers += data[1] in (2, 3)\n"
    "    data = data[end:]\n"
    "print(names, flush=True)\n");

// What a hostile user, or the passing of time, did to the counts; each
// case then checks what must still hold.
enum class Found { AnotherUserFillsTheMap, HugeRefusedCalls, ScopesEndUnnamed, SocketBeforeRestart };

struct Sender
{
    const char *scope; // a key of m_scopes
    const char *program;
    quint64 count;
    quint64 size;
};

// Two application scopes of root, the second shared by two programs, and one
// scope of nobody's.
const Sender kSenders[] = {
    {"A", "kalsend", 300, 1000},
    {"B", "kalsend", 200, 1200},
    {"B", "kalother", 100, 800},
    {"N", "kalnobody", 50, 500},
};

QList<AppTrafficRow> rowsOf(const QJsonValue &data)
{
    QList<AppTrafficRow> rows;
    for (const QJsonValue &value : data.toArray()) {
        const QJsonArray r = value.toArray();
        rows.append({r.at(0).toString(), r.at(1).toString(), r.at(2).toString(),
                     quint64(r.at(3).toDouble()), quint64(r.at(4).toDouble())});
    }
    return rows;
}

} // namespace

Q_DECLARE_METATYPE(Found)

class TestTrafficService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("needs root: loading eBPF programs, making cgroups and network namespaces");
        for (const char *tool : {"python3", "busctl", "setpriv", "nsenter", "bpftool"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool), {QStringLiteral("/usr/bin"),
                                                                      QStringLiteral("/usr/sbin")})
                    .isEmpty())
                QFAIL(qPrintable(QStringLiteral("%1 is missing").arg(QLatin1String(tool))));
        }
        QVERIFY2(!NetNamespace::ipCommand().isEmpty(), "ip is missing (Debian package iproute2)");
        QVERIFY2(m_cgroups.isValid(), "no cgroup v2 hierarchy is mounted");

        m_bus = std::make_unique<SystemLikeBus>(
            QStringList{QStringLiteral(KALVINE_SOURCE_DIR "/src/traffic/io.github.kalvine.Traffic.conf")});
        QVERIFY2(!m_bus->address().isEmpty(), qPrintable(m_bus->problem()));
        m_here = std::make_unique<NetNamespace>(QStringLiteral("kaltraffic"));
        m_far = std::make_unique<NetNamespace>(QStringLiteral("kaltrafficfar"));
        QVERIFY2(m_here->isValid() && m_far->isValid(), qPrintable(m_here->error() + m_far->error()));
        QVERIFY(m_here->linkTo(*m_far, kLink, QStringLiteral("vB"), QStringLiteral("192.0.2.1"), kFar));

        ScopeSenders::startReceiver(m_receiver, *m_far, kFar);
        if (QTest::currentTestFailed())
            return;

        for (const auto &[key, relative] :
             {std::pair{"A", "user-0.slice/app-kaltest.A-1.scope"}, std::pair{"B", "user-0.slice/app-kaltest.B-2.scope"},
              std::pair{"N", "user-65534.slice/app-kaltest.N-3.scope"}}) {
            const QString path = m_cgroups.make(QLatin1String(relative));
            QVERIFY2(!path.isEmpty(), relative);
            m_scopes.insert(QLatin1String(key), path);
        }

        m_service = std::make_unique<TrafficServiceProcess>(m_bus->address());
        QVERIFY2(m_service->start(m_here->networkOnlyPrefix()), qPrintable(m_service->said()));
        for (const Sender &sender : kSenders)
            send(sender);
    }

    void cleanupTestCase()
    {
        m_service.reset();
        m_receiver.kill();
        m_receiver.waitForFinished(5000);
    }

    // Each program's row holds what it sent, with no more than the headers
    // on top; the two programs of the shared scope have rows of their own.
    void rowOfEachProgram_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("program");
        QTest::addColumn<quint64>("count");
        QTest::addColumn<quint64>("size");
        for (const Sender &s : kSenders) {
            QTest::addRow("%s %s", s.scope, s.program)
                << QString::fromLatin1(s.scope) << QString::fromLatin1(s.program) << s.count << s.size;
        }
    }

    void rowOfEachProgram()
    {
        QFETCH(QString, scope);
        QFETCH(QString, program);
        QFETCH(quint64, count);
        QFETCH(quint64, size);
        const QList<AppTrafficRow> rows = countsAsRoot({kLink});
        QList<AppTrafficRow> found;
        for (const AppTrafficRow &row : rows) {
            if (row.cgroup == m_scopes.value(scope) && row.program == program)
                found.append(row);
        }
        QVERIFY2(found.size() == 1, qPrintable(describe(rows)));
        const AppTrafficRow &row = found.first();
        QCOMPARE(row.interface, kLink);
        QVERIFY2(row.sent >= count * size && row.sent <= count * (size + ScopeSenders::kHeaders),
                 qPrintable(QStringLiteral("sent %1 of %2 x %3").arg(row.sent).arg(count).arg(size)));
        QCOMPARE(row.received, quint64(0));
    }

    // Everything counted on the link is no more than the link itself carried.
    void sumWithinInterfaceCounters()
    {
        const QList<AppTrafficRow> rows = countsAsRoot({kLink});
        QVERIFY(!rows.isEmpty());
        QCOMPARE(rows.last().cgroup, AppTrafficWire::kOther);
        quint64 received = 0;
        quint64 sent = 0;
        for (const AppTrafficRow &row : rows) {
            received += row.received;
            sent += row.sent;
        }
        quint64 payload = 0;
        for (const Sender &s : kSenders)
            payload += s.count * s.size;
        const quint64 linkSent = linkCounter("tx_bytes");
        QVERIFY2(sent >= payload && sent <= linkSent,
                 qPrintable(QStringLiteral("counted %1, sent %2, the link %3").arg(sent).arg(payload).arg(linkSent)));
        QVERIFY(received <= linkCounter("rx_bytes"));
    }

    // nobody, asking through the bus under its own uid, sees its own scope
    // and none of root's; root's bytes are in its "other".
    void anotherUserSeesOnlyItsOwn()
    {
        QProcess busctl;
        busctlAsNobody(busctl, {QStringLiteral("--json=short"), QStringLiteral("call"), AppTrafficWire::kService,
                                AppTrafficWire::kPath, QString::fromLatin1(TrafficProxy::staticInterfaceName()), QStringLiteral("Counts"),
                                QStringLiteral("as"), QStringLiteral("1"), kLink});
        QVERIFY(busctl.waitForFinished(20000));
        QVERIFY2(busctl.exitCode() == 0, busctl.readAllStandardError().constData());
        const QJsonArray data = QJsonDocument::fromJson(busctl.readAllStandardOutput()).object()
                                    .value(QStringLiteral("data")).toArray();
        const QList<AppTrafficRow> rows = rowsOf(data.at(0));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).cgroup, m_scopes.value(QStringLiteral("N")));
        QCOMPARE(rows.at(0).program, QStringLiteral("kalnobody"));
        QVERIFY(rows.at(0).sent >= 50 * 500);
        QCOMPARE(rows.at(1).cgroup, AppTrafficWire::kOther);
        QVERIFY(rows.at(1).sent >= 300 * 1000 + 200 * 1200 + 100 * 800);
    }

    // Only root may own the service's name: no user can stand in for it.
    void onlyRootOwnsTheName()
    {
        QProcess busctl;
        busctlAsNobody(busctl, {QStringLiteral("call"), QStringLiteral("org.freedesktop.DBus"),
                                QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
                                QStringLiteral("RequestName"), QStringLiteral("su"), AppTrafficWire::kService,
                                QStringLiteral("4")});
        QVERIFY(busctl.waitForFinished(20000));
        QVERIFY(busctl.exitCode() != 0);
        QVERIFY2(busctl.readAllStandardError().contains("ccess denied"), "not refused by the policy");
    }

    void refusesWhatIsNoInterfaceName_data()
    {
        QTest::addColumn<QStringList>("interfaces");
        QTest::newRow("empty") << QStringList{QString()};
        QTest::newRow("a path") << QStringList{QStringLiteral("../../etc/passwd")};
        QTest::newRow("16 bytes") << QStringList{QStringLiteral("abcdefghijklmnop")};
        QTest::newRow("an alias") << QStringList{QStringLiteral("vA:1")};
        QTest::newRow("a good name beside a bad one") << QStringList{kLink, QStringLiteral("a b")};
        QTest::newRow("33 names") << QStringList(33, kLink);
    }

    void refusesWhatIsNoInterfaceName()
    {
        QFETCH(QStringList, interfaces);
        const QDBusMessage reply = call(interfaces);
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), AppTrafficWire::kErrorInvalidInterface);
    }

    // Interfaces are named in the service's namespace: the far end's link,
    // and a name nothing has, give nothing.
    void otherNamespacesLinksGiveNoRows_data()
    {
        QTest::addColumn<QString>("interface");
        QTest::newRow("the far end") << QStringLiteral("vB");
        QTest::newRow("no such link") << QStringLiteral("nosuch0");
    }

    void otherNamespacesLinksGiveNoRows()
    {
        QFETCH(QString, interface);
        const QDBusMessage reply = call({interface});
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
        QCOMPARE(qdbus_cast<QList<AppTrafficRow>>(reply.arguments().at(0)), QList<AppTrafficRow>());
    }

    // The socket that accept() makes was made by no process: it is counted
    // as the listening program's, with the bytes it received.
    void acceptedConnectionCountsForTheListener()
    {
        const QString scope = m_cgroups.make(QStringLiteral("user-0.slice/app-kaltest.R-6.scope"));
        QVERIFY(!scope.isEmpty());
        QProcess server;
        const QStringList command =
            m_here->execCommand({QStringLiteral("python3"), QStringLiteral("-c"), kServer, QStringLiteral("192.0.2.1")});
        server.start(command.first(), command.mid(1));
        QVERIFY(server.waitForStarted(10000));
        QVERIFY(m_cgroups.move(server.processId(), scope));
        server.write("go\n");
        QVERIFY(server.waitForReadyRead(10000));
        QCOMPARE(server.readLine().trimmed(), QByteArray("listening"));

        constexpr quint64 bytes = 3000000;
        const QStringList client = m_far->execCommand(
            {QStringLiteral("python3"), QStringLiteral("-c"), kClient, QStringLiteral("192.0.2.1"), QString::number(bytes)});
        QCOMPARE(QProcess::execute(client.first(), client.mid(1)), 0);
        QVERIFY(server.waitForFinished(20000));
        QCOMPARE(server.exitCode(), 0);

        const std::optional<AppTrafficRow> row = rowOf(countsAsRoot({kLink}), scope, QStringLiteral("kalserver"));
        QVERIFY2(row, qPrintable(describe(countsAsRoot({kLink}))));
        // Beyond the data, the segments' headers and whatever TCP sent
        // again on a busy machine, which the link carried as well; twice
        // the data would be counting twice.
        QVERIFY2(row->received >= bytes && row->received < 2 * bytes,
                 qPrintable(QStringLiteral("received %1 of %2").arg(row->received).arg(bytes)));
        QVERIFY(row->sent > 0); // its acknowledgements
    }

    // A scope the service has named keeps its row once it ends; one that
    // ended before the service saw it is counted in "other".
    void endedScopes()
    {
        const QString seen = m_cgroups.make(QStringLiteral("user-0.slice/app-kaltest.S-4.scope"));
        const QString unseen = m_cgroups.make(QStringLiteral("user-0.slice/app-kaltest.U-5.scope"));
        QVERIFY(!seen.isEmpty() && !unseen.isEmpty());
        m_scopes.insert(QStringLiteral("S"), seen);
        m_scopes.insert(QStringLiteral("U"), unseen);

        send({"S", "kalseen", 40, 600});
        QVERIFY(rowOf(countsAsRoot({kLink}), seen, QStringLiteral("kalseen")));
        // Asking for another interface meanwhile forgets no name.
        countsAsRoot({QStringLiteral("lo")});
        QVERIFY(m_cgroups.remove(seen));
        const std::optional<AppTrafficRow> kept = rowOf(countsAsRoot({kLink}), seen, QStringLiteral("kalseen"));
        QVERIFY(kept);
        QCOMPARE(kept->sent, 40 * (600 + ScopeSenders::kHeaders));

        const quint64 otherBefore = countsAsRoot({kLink}).last().sent;
        send({"U", "kalunseen", 30, 900});
        QVERIFY(m_cgroups.remove(unseen));
        const QList<AppTrafficRow> rows = countsAsRoot({kLink});
        QVERIFY(!rowOf(rows, unseen, QStringLiteral("kalunseen")));
        QVERIFY(rows.last().sent - otherBefore >= 30 * (900 + ScopeSenders::kHeaders));
    }

    // SIGTERM detaches the programs; started again, it counts from zero and
    // says so by its later start.
    void stopsAndStartsAgain()
    {
        const quint64 since = countingSince();
        const QList<int> programs = programsHeldBy(m_service->pid());
        QCOMPARE(programs.size(), 3);
        QVERIFY(m_service->stop());
        for (int id : programs)
            QVERIFY2(!programLoaded(id), qPrintable(QStringLiteral("program %1 is still loaded").arg(id)));
        QCOMPARE(call({kLink}).errorName(), QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"));

        QVERIFY2(m_service->start(m_here->networkOnlyPrefix()), qPrintable(m_service->said()));
        QVERIFY(countingSince() > since);
        send({"A", "kalagain", 10, 700});
        // Beside it, only sockets made before the start, which have no
        // program name, and other.
        const QList<AppTrafficRow> rows = countsAsRoot({kLink});
        for (const AppTrafficRow &row : rows) {
            QVERIFY2(row.program.isEmpty() || row.program == QStringLiteral("kalagain"), qPrintable(describe(rows)));
        }
        const std::optional<AppTrafficRow> again =
            rowOf(rows, m_scopes.value(QStringLiteral("A")), QStringLiteral("kalagain"));
        QVERIFY(again);
        QCOMPARE(again->sent, 10 * (700 + ScopeSenders::kHeaders));
    }

    // A second instance cannot own the name, ends, and says who has it.
    void secondInstanceSaysWhy()
    {
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_bus->address());
        second.setProcessEnvironment(env);
        second.setChildProcessModifier(TrafficServiceProcess::endWithParent);
        const QStringList command = m_here->networkOnlyPrefix() + QStringList{TrafficServiceProcess::program()};
        second.start(command.first(), command.mid(1));
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 1);
        const QString said = QString::fromLocal8Bit(second.readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("owns it already (process %1)").arg(m_service->pid())),
                 qPrintable(said));
    }

    void holdsAfter_data()
    {
        QTest::addColumn<Found>("found");
        QTest::newRow("another user fills the map, then root's bytes are counted")
            << Found::AnotherUserFillsTheMap;
        QTest::newRow("huge refused calls, then the service's memory") << Found::HugeRefusedCalls;
        QTest::newRow("scopes ended before being named, then the cost of a call") << Found::ScopesEndUnnamed;
        QTest::newRow("a socket made before a restart, then its bytes") << Found::SocketBeforeRestart;
    }

    void holdsAfter()
    {
        QFETCH(Found, found);
        switch (found) {
        case Found::AnotherUserFillsTheMap:
            return anotherUserFillsTheMap();
        case Found::HugeRefusedCalls:
            return hugeRefusedCalls();
        case Found::ScopesEndUnnamed:
            return scopesEndUnnamed();
        case Found::SocketBeforeRestart:
            return socketBeforeRestart();
        }
    }

private:
    // nobody makes more sockets of new names than the map once held keys;
    // root's program started afterwards has its row to the byte, nobody's
    // bytes are all in some count, and the reply says some found no key.
    void anotherUserFillsTheMap()
    {
        constexpr int sockets = 66000;
        const quint64 before = sentOnLink();
        QProcess changer;
        changer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QStringList command = m_here->execCommand(
            {QStringLiteral("setpriv"), QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
             QStringLiteral("--clear-groups"), QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"), kNameChanger, kFar,
             QString::number(sockets)});
        changer.start(command.first(), command.mid(1));
        QVERIFY(changer.waitForStarted(10000));
        QVERIFY(m_cgroups.move(changer.processId(), m_scopes.value(QStringLiteral("N"))));
        changer.write("go\n");
        QVERIFY(changer.waitForFinished(120000));
        QCOMPARE(changer.exitCode(), 0);

        send({"A", "kalafter", 100, 1000});
        qulonglong overflow = 0;
        const QList<AppTrafficRow> rows = countsAsRoot({kLink}, &overflow);
        const std::optional<AppTrafficRow> row = rowOf(rows, m_scopes.value(QStringLiteral("A")),
                                                       QStringLiteral("kalafter"));
        QVERIFY2(row, qPrintable(QStringLiteral("root's program has no row among %1").arg(rows.size())));
        QCOMPARE(row->sent, 100 * (1000 + ScopeSenders::kHeaders));
        QVERIFY2(overflow >= quint64(sockets - 4096) * (1 + ScopeSenders::kHeaders),
                 qPrintable(QStringLiteral("overflow %1").arg(overflow)));
        QVERIFY2(sentOnLink() - before >= quint64(sockets) * (1 + ScopeSenders::kHeaders)
                                              + 100 * (1000 + ScopeSenders::kHeaders),
                 qPrintable(QStringLiteral("%1 more counted").arg(sentOnLink() - before)));
    }

    // Calls of the largest size the bus admits, refused, leave the service
    // small.
    void hugeRefusedCalls()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer's allocator keeps freed memory by its own rules: build without "
              "KALVINE_SANITIZE (build-bench/) to measure the service's own");
#endif
        const int calls = qEnvironmentVariableIntValue("KALVINE_HUGE_CALLS") > 0
                              ? qEnvironmentVariableIntValue("KALVINE_HUGE_CALLS")
                              : 10;
        QProcess caller;
        caller.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        caller.start(QStringLiteral("setpriv"),
                     {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                      QStringLiteral("--clear-groups"), QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"), kHugeCaller,
                      m_bus->address().section(QLatin1Char('='), 1).section(QLatin1Char(','), 0, 0),
                      QString::number(calls), QString::number(32 * 1024 * 1024)});
        QVERIFY(caller.waitForFinished(600000));
        QCOMPARE(caller.exitCode(), 0);
        // The memory of the last refused call is given back once it is
        // answered: a call after it sees the service as it then is.
        countsAsRoot({kLink});
        countsAsRoot({kLink});
        const quint64 resident = residentKiB(m_service->pid());
        QVERIFY2(resident < kResidentLimitKiB,
                 qPrintable(QStringLiteral("%1 KiB resident after %2 calls").arg(resident).arg(calls)));
    }

    // Many scopes send and end before any call names them: their bytes go
    // to other, and a call costs afterwards what it cost before.
    void scopesEndUnnamed()
    {
        constexpr int scopes = 2000;
        const quint64 costBefore = callCost();
        const quint64 otherBefore = countsAsRoot({kLink}).last().sent;
        QStringList paths;
        for (int i = 0; i < scopes; ++i) {
            paths.append(m_cgroups.make(QStringLiteral("user-0.slice/app-kaltest.E%1-%1.scope").arg(i)));
            QVERIFY(!paths.last().isEmpty());
        }
        QProcess hopper;
        hopper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Only the network namespace: ip netns exec would hide the cgroup tree.
        const QStringList command = m_here->networkOnlyPrefix()
                                    + QStringList{QStringLiteral("python3"), QStringLiteral("-c"), kScopeHopper,
                                                  m_cgroups.root(), kFar};
        hopper.start(command.first(), command.mid(1));
        QVERIFY(hopper.waitForStarted(10000));
        hopper.write(paths.join(u'\n').toUtf8());
        hopper.closeWriteChannel();
        QVERIFY(hopper.waitForFinished(120000));
        QCOMPARE(hopper.exitCode(), 0);
        for (const QString &path : std::as_const(paths))
            QVERIFY(m_cgroups.remove(path));

        const QList<AppTrafficRow> rows = countsAsRoot({kLink});
        QVERIFY(rows.last().sent - otherBefore >= scopes * (1 + ScopeSenders::kHeaders));
        const quint64 costAfter = callCost();
        QVERIFY2(costAfter < 3 * costBefore + 2000000,
                 qPrintable(QStringLiteral("a call cost %1 ns, %2 ns before").arg(costAfter).arg(costBefore)));
    }

    // A socket made while the service was away is counted under its
    // scope, with no program name, once the service is back.
    void socketBeforeRestart()
    {
        QVERIFY(m_service->stop());
        QProcess early;
        early.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QStringList command = m_here->execCommand(
            {QStringLiteral("python3"), QStringLiteral("-c"), kEarlySocket, kFar, QStringLiteral("104"),
             QStringLiteral("1000")});
        early.start(command.first(), command.mid(1));
        QVERIFY(early.waitForStarted(10000));
        const QString scope = m_cgroups.make(QStringLiteral("user-0.slice/app-kaltest.L-7.scope"));
        QVERIFY(m_cgroups.move(early.processId(), scope));
        early.write("make\n");
        QVERIFY(early.waitForReadyRead(10000));
        QCOMPARE(early.readLine().trimmed(), QByteArray("made"));

        QVERIFY2(m_service->start(m_here->networkOnlyPrefix()), qPrintable(m_service->said()));
        early.write("send\n");
        QVERIFY(early.waitForFinished(20000));
        QCOMPARE(early.exitCode(), 0);
        const std::optional<AppTrafficRow> row = rowOf(countsAsRoot({kLink}), scope, QString());
        QVERIFY2(row, qPrintable(describe(countsAsRoot({kLink}))));
        QCOMPARE(row->sent, 104 * (1000 + ScopeSenders::kHeaders));
    }

    // Everything counted as sent on the link, in every row.
    quint64 sentOnLink()
    {
        quint64 sent = 0;
        for (const AppTrafficRow &row : countsAsRoot({kLink}))
            sent += row.sent;
        return sent;
    }

    // The service's time on a processor for one call, the least of five, in
    // nanoseconds (every thread's, as the scheduler counts it).
    quint64 callCost()
    {
        quint64 least = std::numeric_limits<quint64>::max();
        for (int i = 0; i < 5; ++i) {
            const quint64 before = cpuNanoseconds(m_service->pid());
            countsAsRoot({kLink});
            least = std::min(least, cpuNanoseconds(m_service->pid()) - before);
        }
        return least;
    }

    static quint64 cpuNanoseconds(qint64 pid)
    {
        quint64 total = 0;
        const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
        for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile stat(tasks + u'/' + task + QStringLiteral("/schedstat"));
            if (stat.open(QIODevice::ReadOnly))
                total += stat.readAll().split(' ').value(0).toULongLong();
        }
        return total;
    }

    static quint64 residentKiB(qint64 pid)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toULongLong();
        }
        return 0;
    }

    void send(const Sender &sender)
    {
        ScopeSenders::send(*m_here, m_cgroups, m_scopes.value(QLatin1String(sender.scope)),
                           QLatin1String(sender.program), sender.count, sender.size, kFar);
    }

    // busctl on the test's bus as the user nobody, with these words.
    void busctlAsNobody(QProcess &busctl, const QStringList &words) const
    {
        busctl.start(QStringLiteral("setpriv"),
                     QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                 QStringLiteral("--clear-groups"), QStringLiteral("busctl"),
                                 QStringLiteral("--address=") + m_bus->address()}
                         + words);
    }

    QDBusMessage call(const QStringList &interfaces)
    {
        QDBusConnection bus = QDBusConnection::connectToBus(m_bus->address(), QStringLiteral("root-caller"));
        QDBusMessage message = QDBusMessage::createMethodCall(AppTrafficWire::kService, AppTrafficWire::kPath,
                                                              QString::fromLatin1(TrafficProxy::staticInterfaceName()), QStringLiteral("Counts"));
        message << interfaces;
        return bus.call(message, QDBus::Block, 600000);
    }

    QList<AppTrafficRow> countsAsRoot(const QStringList &interfaces, qulonglong *overflow = nullptr)
    {
        AppTrafficWire::registerTypes();
        const QDBusMessage reply = call(interfaces);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            qWarning("%s", qPrintable(reply.errorMessage()));
            return {};
        }
        if (overflow)
            *overflow = reply.arguments().value(2).toULongLong();
        return qdbus_cast<QList<AppTrafficRow>>(reply.arguments().at(0));
    }

    quint64 countingSince()
    {
        const QDBusMessage reply = call({kLink});
        return reply.arguments().value(1).toULongLong();
    }

    quint64 linkCounter(const char *name)
    {
        QProcess cat;
        const QStringList command = m_here->execCommand(
            {QStringLiteral("cat"), QStringLiteral("/sys/class/net/%1/statistics/%2").arg(kLink, QLatin1String(name))});
        cat.start(command.first(), command.mid(1));
        cat.waitForFinished(10000);
        return cat.readAllStandardOutput().trimmed().toULongLong();
    }

    // The BPF programs whose links a process holds, from its fds' info.
    static QList<int> programsHeldBy(qint64 pid)
    {
        QList<int> ids;
        const QString folder = QStringLiteral("/proc/%1/fdinfo").arg(pid);
        for (const QString &fd : QDir(folder).entryList(QDir::Files)) {
            QFile info(folder + u'/' + fd);
            if (!info.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = info.readAll();
            if (!text.contains("link_type:\tcgroup"))
                continue;
            for (const QByteArray &line : text.split('\n')) {
                if (line.startsWith("prog_id:"))
                    ids.append(line.mid(8).trimmed().toInt());
            }
        }
        return ids;
    }

    static bool programLoaded(int id)
    {
        QProcess bpftool;
        bpftool.start(QStringLiteral("bpftool"), {QStringLiteral("prog"), QStringLiteral("show"),
                                                  QStringLiteral("id"), QString::number(id)});
        bpftool.waitForFinished(10000);
        return bpftool.exitCode() == 0;
    }

    static std::optional<AppTrafficRow> rowOf(const QList<AppTrafficRow> &rows, const QString &cgroup,
                                              const QString &program)
    {
        for (const AppTrafficRow &row : rows) {
            if (row.cgroup == cgroup && row.program == program)
                return row;
        }
        return std::nullopt;
    }

    static QString describe(const QList<AppTrafficRow> &rows)
    {
        QStringList lines;
        for (const AppTrafficRow &r : rows)
            lines.append(QStringLiteral("%1 %2 %3 %4 %5").arg(r.cgroup, r.program, r.interface).arg(r.received).arg(r.sent));
        return lines.join(u'\n');
    }

    TestCgroups m_cgroups;
    QHash<QString, QString> m_scopes;
    std::unique_ptr<SystemLikeBus> m_bus;
    std::unique_ptr<NetNamespace> m_here;
    std::unique_ptr<NetNamespace> m_far;
    QProcess m_receiver;
    std::unique_ptr<TrafficServiceProcess> m_service;
};

QTEST_GUILESS_MAIN(TestTrafficService)
#include "TestTrafficService.moc"
