#pragma once

#include <QObject>

class QSocketNotifier;

// Quits the event loop on SIGTERM or SIGINT, so that the service leaves
// through its normal end and detaches what it attached. The signals are
// blocked and read from a signalfd: call blockSignals() before any thread
// starts, so that no thread takes them instead.
class StopOnSignal : public QObject
{
public:
    static void blockSignals();

    explicit StopOnSignal(QObject *parent = nullptr);
    ~StopOnSignal() override;

private:
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};
