// Two locks in one process stand for two meters: flock() locks belong to the
// open file description, and each lock opens the folder afresh.
#include "../support/FileAccessGuard.h"
#include "platform/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

class TestInstanceLock : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void secondLock_data();
    void secondLock();
    void holdingLeavesNoFile();
    void destroyedHolderFreesTheFolder();
    void unopenableFolderDoesNotBlock_data();
    void unopenableFolderDoesNotBlock();
    void requestReachesTheHolder_data();
    void requestReachesTheHolder();
    void requestOfAnotherUserIsIgnored();
    void eachRequestReachesItsSignal_data();
    void eachRequestReachesItsSignal();

private:
    QString path(const QString &relative) const { return m_root->filePath(relative); }

    // Made afresh by init() for every test; resetting the pointer deletes the previous
    // QTemporaryDir, which removes its folder.
    QScopedPointer<QTemporaryDir> m_root;
};

// root/meter is the folder the first lock holds; the rows name other folders
// and other spellings of it.
void TestInstanceLock::init()
{
    m_root.reset(new QTemporaryDir);
    QVERIFY(m_root->isValid());
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("meter/inner")));
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("other")));
    // On Unix QFile::link makes a symbolic link, giving root/link as a second name for root/meter.
    QVERIFY(QFile::link(path(QStringLiteral("meter")), path(QStringLiteral("link"))));
}

void TestInstanceLock::secondLock_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("acquired");
    QTest::newRow("same path") << "meter" << false;
    // The lock follows the folder itself, not the text of its path, so a redundant spelling and a
    // link are both refused.
    QTest::newRow("same folder spelled otherwise") << "./meter/" << false;
    QTest::newRow("symbolic link to it") << "link" << false;
    QTest::newRow("another folder") << "other" << true;
    // A folder inside a held one is a folder of its own and may be held by another meter.
    QTest::newRow("folder inside it") << "meter/inner" << true;
}

void TestInstanceLock::secondLock()
{
    QFETCH(QString, second);
    QFETCH(bool, acquired);

    InstanceLock first;
    QVERIFY(first.acquire(path(QStringLiteral("meter"))));
    QVERIFY(first.holds());

    InstanceLock other;
    QCOMPARE(other.acquire(path(second)), acquired);
    QCOMPARE(other.holds(), acquired);
    // A refused second lock leaves the first one holding.
    QVERIFY(first.holds());
}

void TestInstanceLock::holdingLeavesNoFile()
{
    const QDir meter(path(QStringLiteral("meter")));
    const auto everything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    const QStringList before = meter.entryList(everything);

    InstanceLock lock;
    QVERIFY(lock.acquire(meter.path()));
    QVERIFY(lock.holds());
    // Listing hidden and system entries too shows that holding the lock creates no file in the
    // folder.
    QCOMPARE(meter.entryList(everything), before);
}

void TestInstanceLock::destroyedHolderFreesTheFolder()
{
    const QString meter = path(QStringLiteral("meter"));
    {
        InstanceLock first;
        QVERIFY(first.acquire(meter));
        // While a holder lives, askRunning reports that someone answered.
        QVERIFY(InstanceLock::askRunning(meter, InstanceLock::Request::Activate));
    }
    // The holder went out of scope, so its lock is gone without an explicit release and no one
    // answers.
    QVERIFY(!InstanceLock::askRunning(meter, InstanceLock::Request::Activate));

    InstanceLock next;
    QVERIFY(next.acquire(meter));
    QVERIFY(next.holds());
    // The spy is attached before asking, and wait() runs the event loop for up to five seconds so
    // the request can be delivered.
    QSignalSpy spy(&next, &InstanceLock::activationRequested);
    QVERIFY(InstanceLock::askRunning(meter, InstanceLock::Request::Activate));
    QVERIFY(spy.wait(5000));
}

// Such a folder holds no settings a second meter could spoil; refusing would
// only stop the program from ever starting there.
void TestInstanceLock::unopenableFolderDoesNotBlock_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("a file, not a folder") << "file";
    QTest::newRow("folder without read permission") << "unreadable";
}

void TestInstanceLock::unopenableFolderDoesNotBlock()
{
    QFETCH(QString, folder);
    QVERIFY(QFile(path(QStringLiteral("file"))).open(QIODevice::WriteOnly));
    QVERIFY(QDir(m_root->path()).mkdir(QStringLiteral("unreadable")));
    const QByteArray unreadable = QFile::encodeName(path(QStringLiteral("unreadable")));
    // Mode 0300 gives the owner write and search but no read, so the folder cannot be listed.
    QVERIFY(::chmod(unreadable.constData(), 0300) == 0);
    // The temporary folder can be removed only when it can be listed again.
    const auto restore = qScopeGuard([&unreadable] { ::chmod(unreadable.constData(), 0700); });
    FileAccessGuard asUser;
    // As root, permission checks may be overridden and the unreadable folder opened anyway, so
    // without the guard the test is skipped.
    if (::geteuid() == 0 && !asUser.active())
        QSKIP("running as root without the means to drop its file access overrides");

    InstanceLock first;
    QVERIFY(first.acquire(path(folder)));
    // acquire() reports success so the program can start, yet holds() shows that nothing is
    // locked.
    QVERIFY(!first.holds());
    // A second meter on the same folder starts as well, and since neither holds the folder,
    // askRunning finds no one.
    InstanceLock second;
    QVERIFY(second.acquire(path(folder)));
    QVERIFY(!InstanceLock::askRunning(path(folder), InstanceLock::Request::Activate));
}

void TestInstanceLock::requestReachesTheHolder_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("reached");
    QTest::newRow("same path") << "meter" << true;
    // The request finds the holder by the same folder identity that acquire() uses, so these rows
    // mirror those of secondLock.
    QTest::newRow("same folder spelled otherwise") << "./meter/" << true;
    QTest::newRow("symbolic link to it") << "link" << true;
    QTest::newRow("another folder") << "other" << false;
    QTest::newRow("missing folder") << "missing" << false;
}

void TestInstanceLock::requestReachesTheHolder()
{
    QFETCH(QString, asked);
    QFETCH(bool, reached);

    InstanceLock holder;
    QVERIFY(holder.acquire(path(QStringLiteral("meter"))));
    QSignalSpy spy(&holder, &InstanceLock::activationRequested);

    QCOMPARE(InstanceLock::askRunning(path(asked), InstanceLock::Request::Activate), reached);
    if (reached) {
        QVERIFY(spy.wait(5000));
    } else {
        // Nothing connected, so nothing can be queued for the holder.
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 0);
    }

    // A second request is honoured as the first was.
    QCOMPARE(InstanceLock::askRunning(path(QStringLiteral("meter")), InstanceLock::Request::Activate),
             true);
    // The spy counts from its start: two when the first request reached the holder, one otherwise;
    // QTRY keeps processing events while it polls.
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), reached ? 2 : 1, 5000);
}

void TestInstanceLock::eachRequestReachesItsSignal_data()
{
    QTest::addColumn<InstanceLock::Request>("request");
    QTest::addColumn<bool>("statistics");
    QTest::newRow("come to the front") << InstanceLock::Request::Activate << false;
    QTest::newRow("statistics") << InstanceLock::Request::Statistics << true;
}

void TestInstanceLock::eachRequestReachesItsSignal()
{
    QFETCH(InstanceLock::Request, request);
    QFETCH(bool, statistics);

    InstanceLock holder;
    QVERIFY(holder.acquire(path(QStringLiteral("meter"))));
    QSignalSpy activations(&holder, &InstanceLock::activationRequested);
    QSignalSpy statisticsAsked(&holder, &InstanceLock::statisticsRequested);

    QVERIFY(InstanceLock::askRunning(path(QStringLiteral("meter")), request));
    // Exactly one of the two signals fires for a request, and the next line checks which one.
    QTRY_COMPARE_WITH_TIMEOUT(activations.count() + statisticsAsked.count(), 1, 5000);
    QCOMPARE(statisticsAsked.count(), statistics ? 1 : 0);
}

// A process of another user connects first, then one of the holder's user.
// Both wait in the queue until the event loop runs, and the holder takes them
// in order, so the only signal must come from the second.
void TestInstanceLock::requestOfAnotherUserIsIgnored()
{
    if (::geteuid() != 0)
        QSKIP("connecting as another user needs root");

    const QString meter = path(QStringLiteral("meter"));
    InstanceLock holder;
    QVERIFY(holder.acquire(meter));
    QSignalSpy spy(&holder, &InstanceLock::activationRequested);

    const QByteArray name = InstanceLock::socketName(meter);
    // The holder listens on a name in the Linux abstract namespace: the zeroed sun_path[0] marks
    // it, the name follows from byte 1, and the length counts only the bytes used, with no
    // terminator.
    QVERIFY(!name.isEmpty());
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Only async-signal-safe calls in the child of a Qt process.
        if (::seteuid(65534) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool connected = fd >= 0
                               && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0;
        ::_exit(connected ? 0 : 1);
    }
    int status = 0;
    // The parent waits for the child, so the foreign connection is already queued before the
    // holder's own request is made.
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the other user could not connect");

    QVERIFY(InstanceLock::askRunning(meter, InstanceLock::Request::Activate));
    QVERIFY(spy.wait(5000));
    // After the wait exactly one signal has come, so the foreign connection produced none.
    QCOMPARE(spy.count(), 1);
}

// The guiless main provides the QCoreApplication event loop that the spies wait on.
QTEST_GUILESS_MAIN(TestInstanceLock)
#include "TestInstanceLock.moc"
