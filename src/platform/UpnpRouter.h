#pragma once

#include "platform/IgdDescription.h"
#include "platform/Router.h"

#include <QHash>

#include <functional>
#include <memory>
#include <optional>

// The router over UPnP IGD: discovery through libminiupnpc's SSDP on a
// thread of its own (it blocks for its whole delay), everything else over
// plain asynchronous HTTP (LanHttp), each request bounded in size and time,
// never redirected, never through a proxy, and only to the host the
// description came from, which must be an address on one of this computer's
// own networks.
class UpnpRouter final : public Router
{
    Q_OBJECT

public:
    struct Limits
    {
        int discoveryMs = 2000;            // how long SSDP waits for answers
        int requestMs = 3000;              // one HTTP request, connection included
        qint64 descriptionBytes = 256 * 1024;
        qint64 answerBytes = 16 * 1024;
    };

    explicit UpnpRouter(QObject *parent = nullptr);
    UpnpRouter(const Limits &limits, QObject *parent = nullptr);
    ~UpnpRouter() override;

    void discover() override;
    void use(const Location &location, const QString &wan = {}) override;
    bool read() override;

    // Whether the address is this computer's own (loopback) or on one of the
    // networks its interfaces are on now: the only places a router may be.
    static bool onLan(const QString &host);

private:
    struct Fetched
    {
        Problem problem = Problem::None;
        QString detail;
        int status = 0;
        QByteArray body;
    };
    struct Soap
    {
        Problem problem = Problem::None;
        QString detail;
        QHash<QString, QString> values;
    };
    struct Pending; // the answers of one reading as they come

    void fetchDescription();
    void askDefaultRoute();
    void readCounters();
    void fetch(const QUrl &url, const QByteArray *post, const QByteArray &soapAction,
               qint64 limit, std::function<void(const Fetched &)> then);
    void call(const IgdDescription::Service &service, const QString &action,
              std::function<void(const Soap &)> then);
    void finish(Reading reading);
    void fail(Problem problem, const QString &detail);

    Limits m_limits;
    Location m_location;
    QString m_wanChoice;
    std::optional<IgdDescription> m_description;
    int m_wan = -1; // index into m_description->wans
    bool m_reading = false;
    bool m_discovering = false;
    // Counts the readings and use() calls: an answer that belongs to an
    // earlier one is dropped.
    quint64 m_generation = 0;
    // False once this object is gone, for the discovery thread's answer.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
