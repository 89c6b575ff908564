/*
 * Turns SIGTERM and SIGINT into a quit of the Qt event loop. Both signals are blocked, then read
 * from a signalfd, and a socket notifier reports the signalfd's readiness on the loop.
 */
#include "traffic/StopOnSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

} // namespace

void StopOnSignal::blockSignals()
{
    const sigset_t set = stopSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

StopOnSignal::StopOnSignal(QObject *parent)
    : QObject(parent)
{
    const sigset_t set = stopSignals();
    m_fd = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        signalfd_siginfo info;
        // The descriptor does not block, so reading until a short read drains every queued signal,
        // and the notifier does not fire again for them.
        while (::read(m_fd, &info, sizeof info) == ssize_t(sizeof info)) {
        }
        QCoreApplication::quit();
    });
}

StopOnSignal::~StopOnSignal()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}
