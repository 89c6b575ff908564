#pragma once

#include "platform/Router.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// A gateway's device description, read from untrusted bytes: its names, and
// each WAN connection paired with the counters of its own WAN device (a
// library that pairs services by their order mixes two WANs up). Every
// address it gives is on the host the description came from.
struct IgdDescription
{
    struct Service
    {
        QString type; // "urn:schemas-upnp-org:service:<name>:<version>", checked
        QUrl control;

        bool operator==(const Service &) const = default;
    };

    struct WanServices
    {
        Router::Wan wan;
        Service counters;   // WANCommonInterfaceConfig of its WAN device
        Service connection; // its WANIPConnection or WANPPPConnection
        QString connectionUdn;
        QString serviceId;

        bool operator==(const WanServices &) const = default;
    };

    QString friendlyName;
    QString modelName;
    QString udn;
    std::optional<Service> layer3Forwarding;
    QList<WanServices> wans;

    // Nothing, and `error` says why, when the bytes are not such a
    // description or point anywhere but at `from`'s host.
    static std::optional<IgdDescription> parse(const QByteArray &xml, const QUrl &from,
                                               QString *error);
    // The WAN named by GetDefaultConnectionService's answer
    // ("<connection device UDN>[:WANConnectionDevice:<n>],<service id>"), or -1.
    int indexOfDefault(const QString &answer) const;
    Router::Description toDescription(const QString &wanInUse) const;
};
