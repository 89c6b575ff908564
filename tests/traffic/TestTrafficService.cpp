// kalvine-traffic on the real kernel: programs in application scopes send
// known bytes over a veth link between two network namespaces, and the
// service, on a bus with its own policy, tells each caller its share.
#include "platform/AppTrafficWire.h"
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

#include <memory>
#include <optional>
#include <unistd.h>

namespace {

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
                                AppTrafficWire::kPath, AppTrafficWire::kInterface, AppTrafficWire::kMethod,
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
        const QList<AppTrafficRow> rows = countsAsRoot({kLink});
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).program, QStringLiteral("kalagain"));
        QCOMPARE(rows.at(0).sent, 10 * (700 + ScopeSenders::kHeaders));
    }

private:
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
                                                              AppTrafficWire::kInterface, AppTrafficWire::kMethod);
        message << interfaces;
        return bus.call(message, QDBus::Block, 10000);
    }

    QList<AppTrafficRow> countsAsRoot(const QStringList &interfaces)
    {
        AppTrafficWire::registerTypes();
        const QDBusMessage reply = call(interfaces);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            qWarning("%s", qPrintable(reply.errorMessage()));
            return {};
        }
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
