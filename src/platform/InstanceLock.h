#pragma once

#include <QObject>

class QSocketNotifier;

// Keeps a second meter off a settings folder that a running one uses: two
// meters would charge every second twice and overwrite each other's balance.
//
// The lock is an exclusive flock() on the folder itself, so no lock file is
// made and the kernel drops the lock when the holder dies, however it dies.
// While holding it, the object listens on an abstract Unix socket for a later
// start asking the running strip to come to the front. Abstract sockets belong
// to a network namespace and flock() does not: the lock is the guarantee, the
// request to come to the front is only a courtesy.
class InstanceLock : public QObject
{
    Q_OBJECT

public:
    explicit InstanceLock(QObject *parent = nullptr);
    ~InstanceLock() override;

    // False only when another meter holds the folder. A folder that cannot be
    // opened or locked (no read permission, a file system without flock)
    // gives true with nothing held: the meter then runs unguarded, as it did
    // before there was a lock, instead of refusing every start and showing
    // nothing.
    bool acquire(const QString &dir);
    bool holds() const { return m_lockFd >= 0; }

    // What a second start asks of the running meter.
    enum class Request : char { Activate = 'A', Statistics = 'S' };

    // Asks the meter holding dir to do what the request says (come to the
    // front, show its statistics), waiting two seconds at most; true when a
    // meter of the same user took the request.
    static bool askRunning(const QString &dir, Request request);

    // The abstract socket name (without its leading zero byte) the holder of
    // dir listens on: the user id and a hash of the folder's canonical path.
    // Empty when the folder does not exist.
    static QByteArray socketName(const QString &dir);

signals:
    // Another start of the program, by the same user, on the same folder.
    void activationRequested();
    // Such a start asked for the statistics window.
    void statisticsRequested();

private:
    void listen(const QString &dir);
    void acceptPending();
    void release();

    int m_lockFd = -1;
    int m_listenFd = -1;
    QSocketNotifier *m_notifier = nullptr;
};
