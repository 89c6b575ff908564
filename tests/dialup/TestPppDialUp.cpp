#include "../support/FileAccessGuard.h"
#include "../support/NetNamespace.h"
#include "dialup/HangUpAll.h"
#include "dialup/PppDialUp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <optional>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWait = 5000;

QByteArray procFile(qint64 pid, const char *name)
{
    // Files under /proc report a size of 0: read until the end, not by size.
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether SIGTERM is set in one of the signal masks /proc/<pid>/status
// shows, e.g. "ShdPnd" (sent to the process, still pending) or "SigBlk".
bool termIn(qint64 pid, const char *mask)
{
    const QByteArray key = QByteArray(mask) + ':';
    const QList<QByteArray> lines = procFile(pid, "status").split('\n');
    for (const QByteArray &line : lines) {
        if (!line.startsWith(key))
            continue;
        bool ok = false;
        const quint64 bits = line.mid(key.size()).trimmed().toULongLong(&ok, 16);
        return ok && (bits & (quint64(1) << (SIGTERM - 1)));
    }
    return false;
}

// A process that blocks SIGTERM keeps a SIGTERM sent to it pending: whether
// anyone signalled it is then a fact to read, not a race to wait out.
bool termPending(qint64 pid)
{
    return termIn(pid, "ShdPnd") || termIn(pid, "SigPnd");
}

std::optional<short> interfaceFlags(const char *name)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    ifreq request;
    std::memset(&request, 0, sizeof request);
    std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
    const int rc = ::ioctl(fd, SIOCGIFFLAGS, &request);
    ::close(fd);
    return rc == 0 ? std::optional<short>(request.ifr_flags) : std::nullopt;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// The real PppDialUp inside a network namespace of the test's own, against
// stand-ins for pppd (tests/dialup/FakePppd.cpp, built as "pppd") and pid
// files in a run folder of the test's own.
class TestPppDialUp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void hangUpEndsPppd();
    void listsOnlyLivePppd_data();
    void listsOnlyLivePppd();
    void checksAgainBeforeSignalling_data();
    void checksAgainBeforeSignalling();
    void anotherUsersPppdIsRefused();

private:
    bool ip(const QStringList &words); // run in the namespace
    // Starts the stand-in and waits until it says it is set up.
    QProcess *startPppd(const QStringList &arguments);
    // A process that blocks SIGTERM: "sleep" is sleep(1), "dead" a stand-in
    // already ended, anything else a stand-in of that kernel name.
    struct Owner
    {
        QProcess *process = nullptr; // null when it would not start
        qint64 pid = 0;
    };
    Owner startOwner(const QString &owner);
    QString runFile(const QString &name) const { return m_run->filePath(name); }

    std::unique_ptr<NetNamespace> m_netns;
    std::unique_ptr<QTemporaryDir> m_run; // stands for /run
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

bool TestPppDialUp::ip(const QStringList &words)
{
    return m_netns->ip(words);
}

QProcess *TestPppDialUp::startPppd(const QStringList &arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(KALVINE_BUILD_DIR "/pppd"), arguments);
    QProcess *p = process.get();
    m_processes.push_back(std::move(process));
    while (!p->canReadLine()) {
        if (!p->waitForReadyRead(kWait))
            return nullptr;
    }
    return p->readLine() == "ready\n" ? p : nullptr;
}

TestPppDialUp::Owner TestPppDialUp::startOwner(const QString &owner)
{
    if (owner == QLatin1String("sleep")) {
        auto process = std::make_unique<QProcess>();
        process->setChildProcessModifier([] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
            sigset_t term;
            sigemptyset(&term);
            sigaddset(&term, SIGTERM);
            sigprocmask(SIG_BLOCK, &term, nullptr);
        });
        process->start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QProcess *p = process.get();
        m_processes.push_back(std::move(process));
        return p->waitForStarted(kWait) ? Owner{p, p->processId()} : Owner{};
    }
    QProcess *p = startPppd({QStringLiteral("--hold"), QStringLiteral("--comm"), owner});
    if (!p)
        return {};
    const qint64 pid = p->processId();
    if (owner == QLatin1String("dead")) {
        p->kill();
        if (!p->waitForFinished(kWait))
            return {};
    }
    return Owner{p, pid};
}

void TestPppDialUp::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("needs root to make a network namespace and TUN links (run the root tests as root, "
              "as CI does)");
    QVERIFY2(QFile::exists(QStringLiteral(KALVINE_BUILD_DIR "/pppd")),
             "build the test's pppd stand-in target first");
    if (NetNamespace::ipCommand().isEmpty())
        QSKIP("the ip command is missing (Debian package iproute2)");
    if (QStandardPaths::findExecutable(QStringLiteral("sleep")).isEmpty())
        QSKIP("the sleep command is missing (Debian package coreutils)");

    m_netns = std::make_unique<NetNamespace>(QStringLiteral("kalvine-dialup"));
    if (!m_netns->isValid()) {
        const QString why = m_netns->error();
        m_netns.reset();
        QSKIP(qPrintable(QStringLiteral("cannot make a network namespace here: ") + why));
    }

    // Enter it on the main thread: PppDialUp lists the interfaces of the
    // namespace its caller runs in, and the stand-ins started from here make
    // their links in it too.
    QVERIFY(m_netns->enter());
}

void TestPppDialUp::init()
{
    m_run = std::make_unique<QTemporaryDir>();
    QVERIFY(m_run->isValid());
}

void TestPppDialUp::cleanup()
{
    for (const std::unique_ptr<QProcess> &p : m_processes) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(kWait);
        }
    }
    m_processes.clear();
    m_run.reset();
    if (!m_netns || !m_netns->inside())
        return;
    // Whatever a test left behind; errors only mean it is gone already.
    for (const char *name : {"ppp0", "ppp1"})
        if (::if_nametoindex(name) != 0)
            ip({QStringLiteral("link"), QStringLiteral("del"), QLatin1String(name)});
}

void TestPppDialUp::cleanupTestCase()
{
    cleanup();
    m_netns.reset(); // back to the test's own namespace, and the new one removed
}

void TestPppDialUp::hangUpEndsPppd()
{
    PppDialUp dialUp(m_run->path());
    QList<DialUp::Connection> listed;
    QVERIFY(dialUp.enumerate(listed));
    QVERIFY2(listed.isEmpty(), "a new namespace holds only its loopback");

    QProcess *pppd = startPppd({QStringLiteral("--tun"), QStringLiteral("ppp0"),
                                QStringLiteral("--pid-file"), runFile(QStringLiteral("ppp0.pid"))});
    QVERIFY(pppd);
    const qint64 pid = pppd->processId();
    QCOMPARE(procFile(pid, "comm"), QByteArray("pppd\n"));
    const std::optional<short> flags = interfaceFlags("ppp0");
    QVERIFY2(flags && (*flags & IFF_POINTOPOINT), "the stand-in holds a point-to-point link");

    QVERIFY(dialUp.enumerate(listed));
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.first().name, QStringLiteral("ppp0"));
    QCOMPARE(listed.first().handle, pid);

    HangUpAll(dialUp);
    QVERIFY2(pppd->waitForFinished(kWait), "SIGTERM ends the stand-in");
    QCOMPARE(pppd->exitStatus(), QProcess::NormalExit); // it handled SIGTERM, nothing killed it
    QCOMPARE(pppd->exitCode(), 0);
    QTRY_VERIFY2_WITH_TIMEOUT(::if_nametoindex("ppp0") == 0, "the link goes with it", kWait);

    QVERIFY(dialUp.enumerate(listed));
    QVERIFY(listed.isEmpty());
}

void TestPppDialUp::listsOnlyLivePppd_data()
{
    QTest::addColumn<QString>("link");   // "tun" or "tap" makes ppp0; "lo" is the loopback
    QTest::addColumn<QString>("owner");  // see startOwner()
    QTest::addColumn<QString>("kind");   // what stands at <run>/<link>.pid: file, none, fifo, directory, symlink
    QTest::addColumn<QByteArray>("text"); // PID stands for the owner's pid, WRAPPED for it plus 2^32
    QTest::addColumn<bool>("listed");

    const QString tun = QStringLiteral("tun");
    const QString pppd = QStringLiteral("pppd");
    const QString file = QStringLiteral("file");

    QTest::newRow("pppd on a TUN link") << tun << pppd << file << QByteArray("PID\n") << true;
    QTest::newRow("pid, then the interface") << tun << pppd << file << QByteArray("PID\nppp0\n") << true;
    QTest::newRow("no newline") << tun << pppd << file << QByteArray("PID") << true;
    QTest::newRow("blanks around the pid") << tun << pppd << file << QByteArray(" \tPID \r\n") << true;

    QTest::newRow("no pid file") << tun << pppd << QStringLiteral("none") << QByteArray() << false;
    QTest::newRow("empty pid file") << tun << pppd << file << QByteArray() << false;
    QTest::newRow("a word") << tun << pppd << file << QByteArray("pppd\n") << false;
    QTest::newRow("digits, then garbage") << tun << pppd << file << QByteArray("PIDx\n") << false;
    QTest::newRow("two numbers") << tun << pppd << file << QByteArray("PID PID\n") << false;
    QTest::newRow("pid on the second line") << tun << pppd << file << QByteArray("\nPID\n") << false;
    QTest::newRow("zero, our process group to kill()") << tun << pppd << file << QByteArray("0\n") << false;
    QTest::newRow("negative") << tun << pppd << file << QByteArray("-PID\n") << false;
    QTest::newRow("plus sign") << tun << pppd << file << QByteArray("+PID\n") << false;
    QTest::newRow("wrapped past 32 bits") << tun << pppd << file << QByteArray("WRAPPED\n") << false;
    QTest::newRow("too many digits")
        << tun << pppd << file << QByteArray("123456789012345678901234567890\n") << false;
    QTest::newRow("binary") << tun << pppd << file << QByteArray("\0\xff\x01PID", 6) << false;
    QTest::newRow("a FIFO, never blocking") << tun << pppd << QStringLiteral("fifo") << QByteArray() << false;
    QTest::newRow("a directory") << tun << pppd << QStringLiteral("directory") << QByteArray() << false;
    QTest::newRow("a symlink to a pid file")
        << tun << pppd << QStringLiteral("symlink") << QByteArray("PID\n") << false;

    QTest::newRow("pppd on a TAP link, not point-to-point")
        << QStringLiteral("tap") << pppd << file << QByteArray("PID\n") << false;
    QTest::newRow("pppd on the loopback")
        << QStringLiteral("lo") << pppd << file << QByteArray("PID\n") << false;

    QTest::newRow("sleep") << tun << QStringLiteral("sleep") << file << QByteArray("PID\n") << false;
    QTest::newRow("a pppd that has ended") << tun << QStringLiteral("dead") << file << QByteArray("PID\n") << false;
    QTest::newRow("a longer name") << tun << QStringLiteral("pppd2") << file << QByteArray("PID\n") << false;
    QTest::newRow("a shorter name") << tun << QStringLiteral("ppp") << file << QByteArray("PID\n") << false;
    QTest::newRow("a trailing blank") << tun << QStringLiteral("pppd ") << file << QByteArray("PID\n") << false;
    QTest::newRow("capitals") << tun << QStringLiteral("PPPD") << file << QByteArray("PID\n") << false;
}

void TestPppDialUp::listsOnlyLivePppd()
{
    QFETCH(QString, link);
    QFETCH(QString, owner);
    QFETCH(QString, kind);
    QFETCH(QByteArray, text);
    QFETCH(bool, listed);

    QString name = QStringLiteral("lo");
    if (link != QLatin1String("lo")) {
        name = QStringLiteral("ppp0");
        QVERIFY(ip({QStringLiteral("tuntap"), QStringLiteral("add"), QStringLiteral("dev"), name,
                    QStringLiteral("mode"), link}));
    }
    const std::optional<short> flags = interfaceFlags(name.toLatin1().constData());
    QVERIFY(flags);
    QCOMPARE(bool(*flags & IFF_POINTOPOINT), link == QLatin1String("tun"));

    const Owner started = startOwner(owner);
    QVERIFY(started.process);
    const qint64 pid = started.pid;
    const bool alive = owner != QLatin1String("dead");
    if (alive) {
        QCOMPARE(procFile(pid, "comm"), owner.toLatin1() + '\n');
        QVERIFY2(termIn(pid, "SigBlk"), "the owner blocks SIGTERM, so a SIGTERM would stay pending");
    }

    text.replace("WRAPPED", QByteArray::number(pid + (qint64(1) << 32)));
    text.replace("PID", QByteArray::number(pid));
    const QString pidFile = runFile(name + QLatin1String(".pid"));
    const QByteArray pidPath = QFile::encodeName(pidFile);
    if (kind == QLatin1String("file")) {
        QVERIFY(writeFile(pidFile, text));
    } else if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(pidPath.constData(), 0644) == 0);
    } else if (kind == QLatin1String("directory")) {
        QVERIFY(QDir().mkdir(pidFile));
    } else if (kind == QLatin1String("symlink")) {
        const QString aside = runFile(QStringLiteral("elsewhere"));
        QVERIFY(writeFile(aside, text));
        QVERIFY(QFile::link(aside, pidFile));
    }

    PppDialUp dialUp(m_run->path());
    QList<DialUp::Connection> connections;
    QVERIFY(dialUp.enumerate(connections));
    QCOMPARE(connections.size(), listed ? 1 : 0);
    if (listed) {
        QCOMPARE(connections.first().name, name);
        QCOMPARE(connections.first().handle, pid);
    }

    HangUpAll(dialUp);
    if (alive) {
        QCOMPARE(termPending(pid), listed); // signalled exactly when listed
        QCOMPARE(started.process->state(), QProcess::Running);
    }
}

void TestPppDialUp::checksAgainBeforeSignalling_data()
{
    // hangUp() given a handle straight, as when the pid has gone to another
    // process since enumerate(): only a process the kernel calls "pppd" is
    // signalled.
    QTest::addColumn<QString>("owner"); // see startOwner()
    QTest::addColumn<QString>("handle"); // the owner's pid, or it plus 2^32, or zero
    QTest::addColumn<bool>("signalled");

    const QString pid = QStringLiteral("pid");
    QTest::newRow("pppd") << QStringLiteral("pppd") << pid << true;
    QTest::newRow("sleep") << QStringLiteral("sleep") << pid << false;
    QTest::newRow("a longer name") << QStringLiteral("pppd2") << pid << false;
    QTest::newRow("a trailing blank") << QStringLiteral("pppd ") << pid << false;
    QTest::newRow("pppd's pid plus 2^32") << QStringLiteral("pppd") << QStringLiteral("wrapped") << false;
    QTest::newRow("zero, our process group to kill()") << QStringLiteral("pppd") << QStringLiteral("zero") << false;
}

void TestPppDialUp::checksAgainBeforeSignalling()
{
    QFETCH(QString, owner);
    QFETCH(QString, handle);
    QFETCH(bool, signalled);

    const Owner started = startOwner(owner);
    QVERIFY(started.process);
    const qint64 pid = started.pid;
    QVERIFY(termIn(pid, "SigBlk"));

    qint64 value = pid;
    if (handle == QLatin1String("wrapped"))
        value = pid + (qint64(1) << 32);
    else if (handle == QLatin1String("zero"))
        value = 0;
    PppDialUp dialUp(m_run->path());
    dialUp.hangUp(DialUp::Connection{value, QStringLiteral("ppp0")});

    QCOMPARE(termPending(pid), signalled);
    QCOMPARE(started.process->state(), QProcess::Running);
}

// A pppd the user may not signal stays up: the hang-up says so, so that the
// user is told the line is still paid for.
void TestPppDialUp::anotherUsersPppdIsRefused()
{
    // The build folder may lie where other users cannot go (a home folder of
    // mode 0700, a folder made by mktemp -d), so user nobody runs a copy of
    // the stand-in from a folder that anyone may enter.
    QTemporaryDir reachable(QDir::tempPath() + QStringLiteral("/kalvine-pppd-XXXXXX"));
    QVERIFY(reachable.isValid());
    const QFileDevice::Permissions everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner
        | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::ExeOther;
    const QString standIn = reachable.filePath(QStringLiteral("pppd"));
    QVERIFY(QFile::setPermissions(reachable.path(), everyone));
    QVERIFY(QFile::copy(QStringLiteral(KALVINE_BUILD_DIR "/pppd"), standIn));
    QVERIFY(QFile::setPermissions(standIn, everyone));

    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Started in a folder every user may enter, not in the test's own.
    process->setWorkingDirectory(QStringLiteral("/"));
    process->setChildProcessModifier([] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
        // Nobody, without root's supplementary groups either.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0
            || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(3);
    });
    process->start(standIn,
                   {QStringLiteral("--hold"), QStringLiteral("--comm"), QStringLiteral("pppd")});
    QProcess *pppd = process.get();
    m_processes.push_back(std::move(process));
    QVERIFY2(pppd->waitForReadyRead(kWait),
             qPrintable(QStringLiteral("user nobody cannot run %1: is every folder above it "
                                       "open to others?").arg(standIn)));
    QCOMPARE(pppd->readLine(), QByteArray("ready\n"));
    const qint64 pid = pppd->processId();
    QVERIFY(termIn(pid, "SigBlk"));

    // Without the right to signal any process, as a user runs the meter.
    FileAccessGuard asUser(1u << CAP_KILL);
    QVERIFY2(asUser.active(), "cannot lower the right to signal for the test");
    PppDialUp dialUp(m_run->path());
    QVERIFY(!dialUp.hangUp(DialUp::Connection{pid, QStringLiteral("ppp0")}));
    QVERIFY(!termPending(pid));
    QCOMPARE(pppd->state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestPppDialUp)
#include "TestPppDialUp.moc"
