#pragma once

#include "platform/AppTraffic.h"

#include <QDBusConnection>

class TrafficProxy;

// Asks kalvine-traffic on the bus it is given (the system bus), through the
// proxy generated from the service's interface, never waiting for it. The call may start the service, which the bus
// then activates through systemd.
class DbusAppTraffic final : public AppTraffic
{
    Q_OBJECT

public:
    // Long enough for the bus to start the service and the kernel to load
    // its program; a request never waits beyond it.
    static constexpr int kTimeout = 10000;

    explicit DbusAppTraffic(const QDBusConnection &bus, QObject *parent = nullptr);

    bool request(const QStringList &interfaces) override;
    bool busy() const override { return m_busy; }

    // What a D-Bus error from the bus or the service means for the user.
    static AppTrafficReply::Status statusOf(const QString &errorName);

private:
    void finish(const AppTrafficReply &reply);

    QDBusConnection m_bus;
    TrafficProxy *m_proxy = nullptr;
    bool m_busy = false;
};
