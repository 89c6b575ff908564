/*
 * Runs a loopback HTTP server that buffers each socket's bytes until the headers and the
 * Content-Length body have arrived. It then keys the request as "GET <path>" or "<path>#<action>",
 * the action coming from the SOAPAction header. A GET of /rootDesc.xml gets `description`, and any
 * other GET gets a 404. A POST gets its `fields` entry wrapped by answer(), or a 500 fault when
 * there is none. A `replies` entry under the same key replaces that answer. Every key is logged in
 * `requests` first, so even silent requests show up, and all three tables are read afresh on each
 * request.
 */
#pragma once

// A small Internet gateway served by the test on loopback: a device
// description with two WAN devices (a DSL one with a PPP connection, an LTE
// one with an IP connection, which carries the default route) and SOAP
// answers per control path and action, each replaceable by the test with any
// bytes, status or silence.
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

class FakeIgd : public QObject
{
public:
    struct Reply
    {
        // With 0 no head is built, so the body must carry its own status line and headers; this
        // lets a test send raw or malformed bytes.
        int status = 200; // 0: `body` is the whole answer, status line and headers too
        QByteArray body;
        QByteArray headers; // extra header lines, each ending in "\r\n"
        bool silent = false; // read the request, never answer
    };

    // Filled in as each WAN device's common interface service type by wanDevice().
    static constexpr const char *kCif = "urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1";
    // The WANs' ids as the router's client names them.
    static constexpr const char *kDslWan =
        "uuid:00000000-0000-0000-0000-0000000000c1,urn:upnp-org:serviceId:WANPPPConnection1";
    static constexpr const char *kLteWan =
        "uuid:00000000-0000-0000-0000-0000000000c2,urn:upnp-org:serviceId:WANIPConnection2";
    // The root device's UDN, put into twoWanDescription().
    static constexpr const char *kUdn = "uuid:00000000-0000-0000-0000-000000000000";

    FakeIgd()
    {
        // With no port given, listen() picks a free one, which port() reports.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection may stand for several sockets, so all pending ones are taken;
            // parenting them to this object ends them with the fake.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
        description = twoWanDescription();
        // The keys match the control URLs in the description: CIF1 and CIF2 come from
        // wanDevice(n), PPP1 and IP2 from its path argument, and L3F from twoWanDescription(). The
        // default connection service names device c2's WANIPConnection2, so the LTE WAN carries
        // the route.
        fields = {
            {"/ctl/CIF1#GetTotalBytesSent", {{"NewTotalBytesSent", "1111"}}},
            {"/ctl/CIF1#GetTotalBytesReceived", {{"NewTotalBytesReceived", "1112"}}},
            {"/ctl/CIF1#GetCommonLinkProperties",
             {{"NewWANAccessType", "DSL"}, {"NewLayer1UpstreamMaxBitRate", "1000000"},
              {"NewLayer1DownstreamMaxBitRate", "16000000"}, {"NewPhysicalLinkStatus", "Down"}}},
            {"/ctl/CIF2#GetTotalBytesSent", {{"NewTotalBytesSent", "2221"}}},
            {"/ctl/CIF2#GetTotalBytesReceived", {{"NewTotalBytesReceived", "2222"}}},
            {"/ctl/CIF2#GetCommonLinkProperties",
             {{"NewWANAccessType", "Ethernet"}, {"NewLayer1UpstreamMaxBitRate", "50000000"},
              {"NewLayer1DownstreamMaxBitRate", "300000000"}, {"NewPhysicalLinkStatus", "Up"}}},
            {"/ctl/PPP1#GetStatusInfo",
             {{"NewConnectionStatus", "Disconnected"}, {"NewLastConnectionError", "ERROR_NO_CARRIER"},
              {"NewUptime", "0"}}},
            {"/ctl/IP2#GetStatusInfo",
             {{"NewConnectionStatus", "Connected"}, {"NewLastConnectionError", "ERROR_NONE"},
              {"NewUptime", "4242"}}},
            {"/ctl/L3F#GetDefaultConnectionService",
             {{"NewDefaultConnectionService",
               "uuid:00000000-0000-0000-0000-0000000000c2:WANConnectionDevice:1,"
               "urn:upnp-org:serviceId:WANIPConnection2"}}},
        };
    }

    quint16 port() const { return m_server.serverPort(); }
    QUrl url(const QString &path = QStringLiteral("/rootDesc.xml")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
    }

    static QByteArray wanDevice(int n, const char *access, const char *connection, const char *path)
    {
        // For n = 2, access LTE and WANIPConnection, this yields friendlyName "WAN 2 (LTE)",
        // common interface control /ctl/CIF2 and a connection device with UDN suffix c2 and
        // serviceId WANIPConnection2. n is appended to fixed digits, so only 1 to 9 keep the UDN's
        // length.
        return QStringLiteral(
                   "<device><deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType>"
                   "<friendlyName>WAN %1 (%2)</friendlyName>"
                   "<UDN>uuid:00000000-0000-0000-0000-00000000000%1</UDN><serviceList><service>"
                   "<serviceType>%5</serviceType>"
                   "<serviceId>urn:upnp-org:serviceId:WANCommonIFC1</serviceId>"
                   "<controlURL>/ctl/CIF%1</controlURL><eventSubURL>/evt/CIF%1</eventSubURL>"
                   "<SCPDURL>/CIF.xml</SCPDURL></service></serviceList><deviceList><device>"
                   "<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType>"
                   "<UDN>uuid:00000000-0000-0000-0000-0000000000c%1</UDN><serviceList><service>"
                   "<serviceType>urn:schemas-upnp-org:service:%3:1</serviceType>"
                   "<serviceId>urn:upnp-org:serviceId:%3%1</serviceId><controlURL>%4</controlURL>"
                   "<eventSubURL>/evt/c%1</eventSubURL><SCPDURL>/%3.xml</SCPDURL></service>"
                   "</serviceList></device></deviceList></device>")
            .arg(QString::number(n), QLatin1String(access), QLatin1String(connection),
                 QLatin1String(path), QLatin1String(kCif))
            .toUtf8();
    }

    // A test can pass another control path here; GetDefaultConnectionService then has no `fields`
    // key at the new path and gets fault 401.
    static QByteArray twoWanDescription(const QByteArray &l3fControl = "/ctl/L3F")
    {
        return "<?xml version=\"1.0\"?>\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
               "<specVersion><major>1</major><minor>0</minor></specVersion><device>"
               "<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>"
               "<friendlyName>mock dual-WAN router</friendlyName><manufacturer>lab</manufacturer>"
               "<modelName>mock</modelName><UDN>"
               + QByteArray(kUdn)
               + "</UDN><serviceList><service>"
                 "<serviceType>urn:schemas-upnp-org:service:Layer3Forwarding:1</serviceType>"
                 "<serviceId>urn:upnp-org:serviceId:L3Forwarding1</serviceId><controlURL>"
               + l3fControl
               + "</controlURL><eventSubURL>/evt/L3F</eventSubURL><SCPDURL>/L3F.xml</SCPDURL>"
                 "</service></serviceList><deviceList>"
               + wanDevice(1, "DSL", "WANPPPConnection", "/ctl/PPP1")
               + wanDevice(2, "LTE", "WANIPConnection", "/ctl/IP2") + "</deviceList></device></root>";
    }

    static QByteArray answer(const QString &serviceType, const QString &action,
                             const QHash<QString, QString> &values)
    {
        // Values go in as they are, so they must hold no markup, and the elements come out in
        // QHash order, which is unspecified.
        QString inner;
        for (auto it = values.begin(); it != values.end(); ++it)
            inner += QStringLiteral("<%1>%2</%1>").arg(it.key(), it.value());
        // Passing all three values in one arg() call keeps a '%' in the inner elements from being
        // taken as a placeholder.
        return QStringLiteral("<?xml version=\"1.0\"?><s:Envelope "
                              "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                              "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>"
                              "<u:%1Response xmlns:u=\"%2\">%3</u:%1Response></s:Body></s:Envelope>")
            .arg(action, serviceType, inner)
            .toUtf8();
    }

    static QByteArray fault(int code, const char *text)
    {
        // serve() sends this with HTTP status 500, code 401 and "Invalid Action" when an action
        // has no `fields` entry.
        return QStringLiteral("<?xml version=\"1.0\"?><s:Envelope "
                              "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
                              "<faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
                              "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>%1</errorCode>"
                              "<errorDescription>%2</errorDescription></UPnPError></detail></s:Fault>"
                              "</s:Body></s:Envelope>")
            .arg(code)
            .arg(QLatin1String(text))
            .toUtf8();
    }

    QByteArray description;
    // "<path>#<action>" -> the response's elements; an action not here is a fault 401.
    QHash<QString, QHash<QString, QString>> fields;
    // "<path>#<action>" or "GET <path>" -> a reply that replaces the usual one.
    QHash<QString, Reply> replies;
    // What was asked, in order: "GET <path>" or "<path>#<action>".
    QStringList requests;

private:
    void serve(QTcpSocket *socket)
    {
        // A request may arrive over several readyRead signals, so its bytes collect here per
        // socket.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Lines are split on '\n' only, so each keeps its '\r' until trimmed().
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        // With no Content-Length the length stays 0, so a GET is complete as soon as its headers
        // end.
        qsizetype length = 0;
        QByteArray soapAction;
        for (const QByteArray &line : lines) {
            const qsizetype colon = line.indexOf(':');
            // A line without ':' gives colon -1, and left(-1) returns the whole line, which
            // matches neither header name.
            const QByteArray name = line.left(colon).trimmed().toLower();
            if (name == "content-length")
                length = line.mid(colon + 1).trimmed().toLongLong();
            else if (name == "soapaction")
                soapAction = line.mid(colon + 1).trimmed();
        }
        // The 4 counts the blank line's "\r\n\r\n"; with end 120 and Content-Length 300, 424 bytes
        // must be buffered.
        if (buffer.size() < end + 4 + length)
            return;
        // Dropped once the request is complete, so the next request on this socket starts from an
        // empty buffer.
        m_buffers.remove(socket);
        const QString method = QString::fromLatin1(first.value(0));
        const QString path = QString::fromLatin1(first.value(1));
        QString key;
        Reply reply;
        if (method == QLatin1String("GET")) {
            key = QLatin1String("GET ") + path;
            reply = path == QLatin1String("/rootDesc.xml") ? Reply{200, description, {}, false}
                                                           : Reply{404, {}, {}, false};
        } else {
            // The quoted header, e.g. "<service type>#GetTotalBytesSent", loses its quotes; the
            // part before '#' is echoed as the response namespace, and the part after joins the
            // path, as in /ctl/CIF1#GetTotalBytesSent.
            const QString action = QString::fromLatin1(soapAction).remove(u'"');
            const QString type = action.section(u'#', 0, 0);
            key = path + u'#' + action.section(u'#', 1);
            const auto found = fields.constFind(key);
            reply = found == fields.constEnd()
                        ? Reply{500, fault(401, "Invalid Action"), {}, false}
                        : Reply{200, answer(type, action.section(u'#', 1), *found), {}, false};
        }
        // Logged before the override and the silence check, so held-back requests are still
        // counted.
        requests.append(key);
        // The computed reply is only the fallback; a test's entry under the same key wins.
        reply = replies.value(key, reply);
        if (reply.silent)
            return;
        // The reason phrase "X" is arbitrary; Content-Length follows the body size, and the test's
        // extra headers go in before the blank line.
        const QByteArray head = reply.status == 0
            ? QByteArray()
            : "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n"
                          "Content-Type: text/xml; charset=\"utf-8\"\r\nContent-Length: "
                          + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n"
                          + reply.headers + "\r\n";
        socket->write(head + reply.body);
        // The connection is closed only once every queued byte has been written, so the client
        // receives the whole answer before the close.
        connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
            if (socket->bytesToWrite() == 0)
                socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
