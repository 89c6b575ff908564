/*
 * Reads a gateway's device description with a bounded XML walk. Reader turns the bytes into a tree
 * of Device records and refuses a document type, deep or numerous devices, many services and long
 * texts. parse then requires an InternetGatewayDevice root and pairs each WAN connection service
 * with the common-config service of its own WAN device. It resolves every control address against
 * the base and requires each one on the host the description came from.
 */
#include "platform/IgdDescription.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

// A description nests the root device, WAN devices and connection devices:
// anything much deeper or larger is not a gateway's.
constexpr int kMaxDepth = 6;
constexpr int kMaxDevices = 32;
constexpr int kMaxServices = 64;
constexpr int kMaxText = 1024;

// One device element as read; services and serviceIds grow together, so one index names a service
// and its id.
struct Device
{
    QString type;
    QString udn;
    QString friendlyName;
    QString modelName;
    QList<IgdDescription::Service> services;
    QList<QString> serviceIds;
    QList<Device> children;
};

class Reader
{
public:
    Reader(const QByteArray &xml, const QUrl &from) : m_xml(xml), m_from(from) {}

    // Walks the whole document: a URLBase anywhere is kept, the first device becomes the root, the
    // root element is entered, and every other element is skipped with its contents, including any
    // later top-level device.
    std::optional<Device> root(QString *error)
    {
        std::optional<Device> device;
        while (next()) {
            if (!m_xml.isStartElement())
                continue;
            if (m_xml.name() == QLatin1String("URLBase")) {
                const QString base = text();
                if (!m_xml.hasError())
                    m_base = QUrl(base);
            } else if (m_xml.name() == QLatin1String("device") && !device) {
                device = readDevice(1);
            } else if (m_xml.name() != QLatin1String("root")) {
                m_xml.skipCurrentElement();
            }
        }
        // A failure raised by fail reports its own reason; otherwise the XML reader's error is
        // given.
        if (m_xml.hasError() || !m_error.isEmpty()) {
            *error = m_error.isEmpty() ? QStringLiteral("not XML: ") + m_xml.errorString() : m_error;
            return std::nullopt;
        }
        if (!device) {
            *error = QStringLiteral("no device in the description");
            return std::nullopt;
        }
        return device;
    }

    // A relative URLBase is resolved against the address the description was fetched from; with no
    // URLBase, that address itself is the base.
    QUrl base() const { return m_base.isEmpty() ? m_from : m_from.resolved(m_base); }

private:
    // The next token; a document type is refused: a gateway needs none, and
    // its entities are a way to make a small answer huge.
    bool next()
    {
        if (m_xml.atEnd() || !m_error.isEmpty())
            return false;
        m_xml.readNext();
        if (m_xml.tokenType() == QXmlStreamReader::DTD)
            fail(QStringLiteral("a document type in the description"));
        return !m_xml.hasError() && m_error.isEmpty() && !m_xml.atEnd();
    }

    void fail(const QString &why)
    {
        // The first reason wins; raising the error on the reader as well makes next() stop and
        // root() report failure.
        if (m_error.isEmpty())
            m_error = why;
        m_xml.raiseError(why);
    }

    QString text()
    {
        const QString t = m_xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        // The over-long text is still returned, but the raised error discards the whole
        // description.
        if (t.size() > kMaxText)
            fail(QStringLiteral("a text of %1 characters in the description").arg(t.size()));
        return t;
    }

    Device readDevice(int depth)
    {
        Device device;
        // Depth is 1 for the root device, so six levels of nesting are allowed.
        if (depth > kMaxDepth || ++m_devices > kMaxDevices) {
            fail(QStringLiteral("devices nested too deep or too many"));
            return device;
        }
        while (next()) {
            // A nested device consumes its own closing tag in the recursive call, so the end tag
            // seen here is this device's own.
            if (m_xml.isEndElement() && m_xml.name() == QLatin1String("device"))
                break;
            if (!m_xml.isStartElement())
                continue;
            const auto name = m_xml.name();
            if (name == QLatin1String("deviceType"))
                device.type = text();
            else if (name == QLatin1String("UDN"))
                device.udn = text();
            else if (name == QLatin1String("friendlyName"))
                device.friendlyName = text();
            else if (name == QLatin1String("modelName"))
                device.modelName = text();
            else if (name == QLatin1String("service"))
                readService(device);
            else if (name == QLatin1String("device"))
                device.children.append(readDevice(depth + 1));
            else if (name != QLatin1String("serviceList") && name != QLatin1String("deviceList"))
                m_xml.skipCurrentElement();
        }
        return device;
    }

    void readService(Device &device)
    {
        if (++m_services > kMaxServices) {
            fail(QStringLiteral("too many services in the description"));
            return;
        }
        QString type, id, control;
        while (next()) {
            if (m_xml.isEndElement() && m_xml.name() == QLatin1String("service"))
                break;
            if (!m_xml.isStartElement())
                continue;
            const auto name = m_xml.name();
            if (name == QLatin1String("serviceType"))
                type = text();
            else if (name == QLatin1String("serviceId"))
                id = text();
            else if (name == QLatin1String("controlURL"))
                control = text();
            else
                m_xml.skipCurrentElement();
        }
        // Appended even when fields are missing; a missing or unknown type later fails
        // standardName and is never chosen.
        device.services.append({type, QUrl(control)});
        device.serviceIds.append(id);
    }

    QXmlStreamReader m_xml;
    QUrl m_from;
    QUrl m_base;
    QString m_error;
    int m_devices = 0;
    int m_services = 0;
};

// The part of a standard type after its prefix, e.g. "WANDevice" of
// "urn:schemas-upnp-org:device:WANDevice:1"; empty for any other text, so a
// type never carries anything but these characters into a request.
QString standardName(const QString &type, const char *kind)
{
    static const QRegularExpression device(
        QStringLiteral("^urn:schemas-upnp-org:device:([A-Za-z0-9]{1,64}):[0-9]{1,3}$"));
    static const QRegularExpression service(
        QStringLiteral("^urn:schemas-upnp-org:service:([A-Za-z0-9]{1,64}):[0-9]{1,3}$"));
    const auto match = (qstrcmp(kind, "device") == 0 ? device : service).match(type);
    return match.hasMatch() ? match.captured(1) : QString();
}

bool sameHost(const QUrl &url, const QUrl &from)
{
    // Only plain http without user info is accepted, and hosts are compared as parsed addresses,
    // so two spellings of one IPv6 address match.
    return url.scheme() == QLatin1String("http") && url.userInfo().isEmpty()
           && QHostAddress(url.host()) == QHostAddress(from.host()) && !url.host().isEmpty();
}

const IgdDescription::Service *serviceNamed(const Device &device, const char *name,
                                            QString *id = nullptr)
{
    for (qsizetype i = 0; i < device.services.size(); ++i) {
        // The first service with that standard name wins, and its id comes from the parallel list
        // at the same index.
        if (standardName(device.services[i].type, "service") == QLatin1String(name)) {
            if (id)
                *id = device.serviceIds[i];
            return &device.services[i];
        }
    }
    return nullptr;
}

void collectWans(const Device &device, IgdDescription &out)
{
    // A WANDevice ends the descent: only its children are examined for connections, and nothing
    // below them is searched for further WAN devices; any other device passes the search on to its
    // children.
    if (standardName(device.type, "device") == QLatin1String("WANDevice")) {
        const IgdDescription::Service *counters = serviceNamed(device, "WANCommonInterfaceConfig");
        for (const Device &child : device.children) {
            // Without a common-config service on the WAN device, none of its connections can be
            // counted, so all of them are dropped.
            if (!counters || standardName(child.type, "device") != QLatin1String("WANConnectionDevice"))
                continue;
            for (qsizetype i = 0; i < child.services.size(); ++i) {
                const QString name = standardName(child.services[i].type, "service");
                if (name != QLatin1String("WANIPConnection") && name != QLatin1String("WANPPPConnection"))
                    continue;
                // Joins the connection device's UDN and the service id with a comma, e.g.
                // uuid:x,urn:upnp-org:serviceId:WANIPConn1.
                const QString id = child.udn + u',' + child.serviceIds[i];
                out.wans.append({{id, device.friendlyName, name, false},
                                 *counters,
                                 child.services[i],
                                 child.udn,
                                 child.serviceIds[i]});
            }
        }
        return;
    }
    for (const Device &child : device.children)
        collectWans(child, out);
}

} // namespace

std::optional<IgdDescription> IgdDescription::parse(const QByteArray &xml, const QUrl &from,
                                                    QString *error)
{
    Reader reader(xml, from);
    const std::optional<Device> root = reader.root(error);
    if (!root)
        return std::nullopt;
    if (standardName(root->type, "device") != QLatin1String("InternetGatewayDevice")) {
        *error = QStringLiteral("not an Internet gateway: ") + root->type.left(80);
        return std::nullopt;
    }
    IgdDescription out;
    out.friendlyName = root->friendlyName;
    out.modelName = root->modelName;
    out.udn = root->udn;
    if (const Service *l3f = serviceNamed(*root, "Layer3Forwarding"))
        out.layer3Forwarding = *l3f;
    collectWans(*root, out);

    const QUrl base = reader.base();
    // The pointers are taken after collectWans has finished, so no later append moves the elements
    // they point at.
    QList<Service *> used;
    if (out.layer3Forwarding)
        used.append(&*out.layer3Forwarding);
    for (WanServices &w : out.wans)
        used << &w.counters << &w.connection;
    for (Service *s : used) {
        s->control = base.resolved(s->control);
        if (!sameHost(s->control, from)) {
            *error = QStringLiteral("a control address away from the router: ")
                     + s->control.toString().left(120);
            return std::nullopt;
        }
    }
    // Checked after the addresses, so a description with a stray address reports that rather than
    // the missing WANs.
    if (out.wans.isEmpty()) {
        *error = QStringLiteral("the gateway offers no WAN counters");
        return std::nullopt;
    }
    return out;
}

int IgdDescription::indexOfDefault(const QString &answer) const
{
    // Split at the first comma; an answer with no comma matches nothing.
    const qsizetype comma = answer.indexOf(u',');
    if (comma < 0)
        return -1;
    const QString device = answer.left(comma).trimmed();
    const QString serviceId = answer.mid(comma + 1).trimmed();
    for (qsizetype i = 0; i < wans.size(); ++i) {
        const WanServices &w = wans[i];
        if (w.connectionUdn.isEmpty() || w.serviceId != serviceId)
            continue;
        // Matches the bare UDN, or the UDN followed by a colon, so uuid:abc:WANConnectionDevice:1
        // finds the WAN whose connection UDN is uuid:abc; entries with an empty UDN were skipped
        // above, so an empty UDN never matches as a prefix.
        if (device == w.connectionUdn || device.startsWith(w.connectionUdn + u':'))
            return int(i);
    }
    return -1;
}

Router::Description IgdDescription::toDescription(const QString &wanInUse) const
{
    // The WANs keep this description's order, so an index from indexOfDefault also fits the list
    // built here.
    Router::Description d{friendlyName, modelName, udn, {}, wanInUse};
    for (const WanServices &w : wans)
        d.wans.append(w.wan);
    return d;
}
