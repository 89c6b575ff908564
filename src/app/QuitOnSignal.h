#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (logout, kill, Ctrl+C) into a call on the
// UI thread, so the program closes through its normal shut-down and keeps the
// balance instead of dying mid-connection.
class QuitOnSignal : public QObject
{
public:
    QuitOnSignal(std::function<void()> onSignal, QObject *parent = nullptr);
    ~QuitOnSignal() override;

private:
    std::function<void()> m_onSignal;
    QSocketNotifier *m_notifier = nullptr;
};
