#pragma once

// Programs in application scopes that send a known number of datagrams over
// a link to a far namespace, and the far end that takes them, for the tests
// that count bytes by program on the real kernel.
#include "NetNamespace.h"
#include "TestCgroups.h"

#include <QProcess>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

namespace ScopeSenders {

// IPv4 and UDP headers: what the kernel counts of a datagram beyond its data.
constexpr quint64 kHeaders = 28;

// Waits for a line, names itself, then sends its datagrams, so that the test
// can move it into its cgroup before it makes its socket.
inline const QString kSender = QStringLiteral(
    "import socket, sys\n"
    "sys.stdin.readline()\n"
    "open('/proc/self/comm', 'w').write(sys.argv[1])\n"
    "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
    "for _ in range(int(sys.argv[2])):\n"
    "    s.sendto(b'x' * int(sys.argv[3]), (sys.argv[4], 9))\n");

// Reads whatever comes, so that no datagram is answered "port unreachable".
inline const QString kReceiver = QStringLiteral(
    "import socket, sys\n"
    "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
    "s.bind((sys.argv[1], 9))\n"
    "print('ready', flush=True)\n"
    "while True:\n"
    "    s.recv(65536)\n");

// Starts the receiver in `far` on its address; checks that it is ready. It
// ends with the test however the test ends.
inline void startReceiver(QProcess &receiver, const NetNamespace &far, const QString &address)
{
    receiver.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    QStringList command =
        far.execCommand({QStringLiteral("python3"), QStringLiteral("-c"), kReceiver, address});
    receiver.start(command.takeFirst(), command);
    QVERIFY(receiver.waitForReadyRead(10000));
    QCOMPARE(receiver.readLine().trimmed(), QByteArray("ready"));
}

// `program` in the cgroup `scope` (made by `cgroups`) of the namespace
// `here` sends `count` datagrams of `size` bytes to `to`; checks that it did.
inline void send(const NetNamespace &here, const TestCgroups &cgroups, const QString &scope,
                 const QString &program, quint64 count, quint64 size, const QString &to)
{
    QProcess process;
    QStringList command =
        here.execCommand({QStringLiteral("python3"), QStringLiteral("-c"), kSender, program,
                          QString::number(count), QString::number(size), to});
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(command.takeFirst(), command);
    QVERIFY(process.waitForStarted(10000));
    // ip netns exec execs python in its place: the pid is the sender's.
    QVERIFY(cgroups.move(process.processId(), scope));
    process.write("go\n");
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitCode(), 0);
}

} // namespace ScopeSenders
