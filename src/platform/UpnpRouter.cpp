/*
 * Reads a UPnP gateway's WAN counters without blocking. discover() runs miniupnpc's discovery on a
 * detached thread and queues its result back to the application's thread, while read() chains
 * asynchronous HTTP requests through fetch(). A reading first fetches and checks the device
 * description, then asks Layer3Forwarding for the default route to pick the WAN, then sends four
 * SOAP calls whose answers are merged into one Reading. m_generation stamps each request and each
 * deferred failure, so answers that belong to an earlier read() or use() are dropped. m_reading
 * allows one reading in flight, and only finish() clears it.
 */
#include "platform/UpnpRouter.h"

#include "platform/IgdSoap.h"
#include "platform/LanHttp.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QTimer>

#include <miniupnpc/miniupnpc.h>

#include <thread>

namespace {

// Why a description's address is not one to fetch, empty when it is: plain
// HTTP to an address (no name to look up) on this computer's networks.
QString refusal(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("http") || !url.userInfo().isEmpty())
        return QStringLiteral("not a plain HTTP address: ") + url.toString().left(120);
    // A host name such as "router.lan" gives a null QHostAddress, so only literal IPv4 or IPv6
    // hosts pass and nothing is ever looked up.
    if (QHostAddress(url.host()).isNull())
        return QStringLiteral("not a numeric address: ") + url.host().left(80);
    if (!UpnpRouter::onLan(url.host()))
        return QStringLiteral("not on this computer's networks: ") + url.host();
    return {};
}

// A Reading that carries only a problem, its detail and the WAN id: both counts are zero and
// connected is false.
Router::Reading failed(Router::Problem problem, const QString &detail, const QString &wan = {})
{
    Router::Reading reading;
    reading.problem = problem;
    reading.detail = detail;
    reading.wan = wan;
    return reading;
}

} // namespace

// Gathers the four SOAP answers of one reading. left counts the answers still awaited, and
// problem() keeps only the first problem reported, so a later one cannot overwrite its detail.
struct UpnpRouter::Pending
{
    Reading reading;
    int left = 4;

    void problem(Problem problem, const QString &detail)
    {
        if (reading.problem == Problem::None) {
            reading.problem = problem;
            reading.detail = detail;
        }
    }
};

UpnpRouter::UpnpRouter(QObject *parent) : UpnpRouter(Limits{}, parent) {}

UpnpRouter::UpnpRouter(const Limits &limits, QObject *parent)
    : Router(parent)
    , m_limits(limits)
{
}

// The flag is shared with the discovery thread's queued callback, which then returns without
// touching the destroyed object.
UpnpRouter::~UpnpRouter()
{
    *m_alive = false;
}

// True for loopback, or for an address inside the subnet of any address on an interface that is
// up. A prefix of 0 or an unknown prefix is skipped, since it would match everything.
bool UpnpRouter::onLan(const QString &host)
{
    const QHostAddress address(host);
    if (address.isNull())
        return false;
    if (address.isLoopback())
        return true;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        if (!(interface.flags() & QNetworkInterface::IsUp))
            continue;
        const auto entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (entry.prefixLength() > 0 && address.isInSubnet(entry.ip(), entry.prefixLength()))
                return true;
        }
    }
    return false;
}

void UpnpRouter::discover()
{
    // A second call during a running discovery does nothing; the running one's discovered()
    // answers both.
    if (m_discovering)
        return;
    m_discovering = true;
    // upnpDiscover() blocks for its whole delay (four times over when nobody
    // answers): on a thread of its own, which never touches this object. Its
    // answer is handed to the application's thread, where this object lives
    // and dies, so `alive` is read and written on one thread only.
    std::thread([alive = m_alive, self = this, delay = m_limits.discoveryMs] {
        int error = 0;
        // No multicast interface or minissdpd socket is given, and the call uses any local port,
        // IPv4 only and a TTL of 2. A null list leaves found empty.
        UPNPDev *devices = upnpDiscover(delay, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error);
        QList<Location> found;
        for (const UPNPDev *d = devices; d; d = d->pNext) {
            // The USN is cut at "::" to keep the device part, "uuid:x" from "uuid:x::urn:...".
            // Several services answering for one device therefore collapse into one Location.
            const Location location{QUrl(QString::fromUtf8(d->descURL)),
                                    QString::fromUtf8(d->usn).section(QStringLiteral("::"), 0, 0).left(200)};
            if (!found.contains(location))
                found.append(location);
        }
        freeUPNPDevlist(devices);
        // Without an application object there is no thread to hand the result to, and it is
        // dropped.
        if (QCoreApplication *app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(app, [alive, self, found] {
                if (!*alive)
                    return;
                self->m_discovering = false;
                // Devices whose description address refusal() rejects are left out, so
                // discovered() lists only plain-HTTP numeric addresses on this computer's
                // networks.
                QList<Location> usable;
                for (const Location &l : found) {
                    if (refusal(l.description).isEmpty())
                        usable.append(l);
                }
                emit self->discovered(usable);
            }, Qt::QueuedConnection);
        }
    }).detach();
}

// Bumping the generation makes every answer still in flight for the old choice be ignored.
// Forgetting the description makes the next read() fetch it again, and clearing m_reading lets a
// new read() start at once.
void UpnpRouter::use(const Location &location, const QString &wan)
{
    ++m_generation;
    m_location = location;
    m_wanChoice = wan;
    m_description.reset();
    m_wan = -1;
    m_reading = false;
}

bool UpnpRouter::read()
{
    if (m_reading)
        return false;
    m_reading = true;
    // Each read() gets its own generation, so a late answer from the previous reading cannot
    // finish this one.
    ++m_generation;
    // Even with no router chosen, the outcome arrives as readingReady(). Without a description the
    // reading starts by fetching it; otherwise it goes straight to the counters.
    if (m_location.description.isEmpty())
        fail(Problem::NotThere, QStringLiteral("no router chosen"));
    else if (!m_description)
        fetchDescription();
    else
        readCounters();
    return true;
}

void UpnpRouter::fail(Problem problem, const QString &detail)
{
    // Always from the event loop, so that readingReady() never comes from
    // within read().
    QTimer::singleShot(0, this, [this, problem, detail, generation = m_generation] {
        // A deferred failure is dropped when use() or another read() came first.
        if (generation == m_generation)
            finish(failed(problem, detail));
    });
}

void UpnpRouter::finish(Reading reading)
{
    if (reading.problem != Problem::None) {
        // A failed reading gives no numbers, and the next one reads the
        // description again: a router that restarted may have moved.
        reading = failed(reading.problem, reading.detail, reading.wan);
        m_description.reset();
        m_wan = -1;
    }
    // m_reading clears before the signal, so a slot connected to readingReady() may call read()
    // again.
    m_reading = false;
    emit readingReady(reading);
}

void UpnpRouter::fetchDescription()
{
    const QUrl url = m_location.description;
    // The stored address is checked before every fetch, not only at discovery, because use() may
    // be handed any Location.
    if (const QString why = refusal(url); !why.isEmpty()) {
        fail(Problem::NotThere, why);
        return;
    }
    fetch(url, nullptr, {}, m_limits.descriptionBytes, [this, url](const Fetched &f) {
        if (f.problem != Problem::None) {
            finish(failed(f.problem, QStringLiteral("description: ") + f.detail));
            return;
        }
        if (f.status != 200) {
            finish(failed(Problem::BadAnswer, QStringLiteral("description: HTTP %1").arg(f.status)));
            return;
        }
        QString error;
        std::optional<IgdDescription> description = IgdDescription::parse(f.body, url, &error);
        if (!description) {
            finish(failed(Problem::BadAnswer, QStringLiteral("description: ") + error));
            return;
        }
        // An empty udn skips the identity check. Otherwise a device whose udn differs from the
        // saved one fails as NotThere instead of having its counters read.
        if (!m_location.udn.isEmpty() && description->udn != m_location.udn) {
            finish(failed(Problem::NotThere,
                    QStringLiteral("another device answers at %1: %2")
                        .arg(url.host(), description->udn.left(80))));
            return;
        }
        m_description = std::move(description);
        askDefaultRoute();
    });
}

void UpnpRouter::askDefaultRoute()
{
    // defaultRoute is the index of the default-route WAN, or -1. With no choice, that WAN is read,
    // or the first one (qMax(-1, 0) = 0). With a choice, m_wan stays -1 until a WAN with that id
    // is found.
    const auto chooseAndRead = [this](int defaultRoute) {
        QList<IgdDescription::WanServices> &wans = m_description->wans;
        if (defaultRoute >= 0)
            wans[defaultRoute].wan.defaultRoute = true;
        m_wan = m_wanChoice.isEmpty() ? qMax(defaultRoute, 0) : -1;
        for (qsizetype i = 0; m_wan < 0 && i < wans.size(); ++i) {
            if (wans[i].wan.id == m_wanChoice)
                m_wan = int(i);
        }
        // described() comes before the counters, with an empty WAN id when the chosen one is gone,
        // so the router and its WANs are still shown.
        emit described(m_description->toDescription(m_wan >= 0 ? wans[m_wan].wan.id : QString()));
        if (m_wan < 0)
            finish(failed(Problem::NotThere, QStringLiteral("the router no longer offers the WAN ") + m_wanChoice));
        else
            readCounters();
    };
    // Without Layer3Forwarding no default route is known, and the chosen WAN or the first one is
    // read.
    if (!m_description->layer3Forwarding) {
        chooseAndRead(-1);
        return;
    }
    call(*m_description->layer3Forwarding, QStringLiteral("GetDefaultConnectionService"),
         [this, chooseAndRead](const Soap &s) {
             // Only an unreachable router ends the reading here; any other problem falls through
             // to choosing without a default route.
             if (s.problem == Problem::Unreachable) {
                 finish(failed(s.problem, s.detail));
                 return;
             }
             // A router that cannot tell its default route still has its WANs.
             chooseAndRead(s.problem == Problem::None
                               ? m_description->indexOfDefault(s.values.value(QStringLiteral("NewDefaultConnectionService")))
                               : -1);
         });
}

void UpnpRouter::readCounters()
{
    const IgdDescription::WanServices &wan = m_description->wans[m_wan];
    // The four callbacks share one Pending, which lives until the last of them is gone. done()
    // finishes the reading when left falls from 4 to 0.
    auto pending = std::make_shared<Pending>();
    pending->reading.wan = wan.wan.id;
    const auto done = [this, pending] {
        if (--pending->left == 0)
            finish(pending->reading);
    };
    // Builds one callback per byte counter: field names the answer's value and into names the
    // Reading member it fills, e.g. "NewTotalBytesReceived" into received.
    const auto counter = [pending, done](const char *field, quint64 Reading::*into) {
        return [pending, done, field, into](const Soap &s) {
            if (s.problem != Problem::None) {
                pending->problem(s.problem, s.detail);
            } else {
                const QString text = s.values.value(QLatin1String(field));
                // Text that IgdSoap::count() rejects becomes BadAnswer, with at most 40 characters
                // of it quoted.
                if (const auto value = IgdSoap::count(text))
                    pending->reading.*into = *value;
                else
                    pending->problem(Problem::BadAnswer, QStringLiteral("%1 is no count: \"%2\"")
                                                             .arg(QLatin1String(field), text.left(40)));
            }
            done();
        };
    };
    call(wan.counters, QStringLiteral("GetTotalBytesReceived"),
         counter("NewTotalBytesReceived", &Reading::received));
    call(wan.counters, QStringLiteral("GetTotalBytesSent"),
         counter("NewTotalBytesSent", &Reading::sent));
    // Any status other than exactly "Connected", such as "Connecting" or an empty value, reads as
    // not connected.
    call(wan.connection, QStringLiteral("GetStatusInfo"), [pending, done](const Soap &s) {
        if (s.problem != Problem::None)
            pending->problem(s.problem, s.detail);
        else
            pending->reading.connected = s.values.value(QStringLiteral("NewConnectionStatus"))
                                         == QLatin1String("Connected");
        done();
    });
    call(wan.counters, QStringLiteral("GetCommonLinkProperties"), [pending, done](const Soap &s) {
        // Optional for the reading: a router that refuses the action still counts.
        if (s.problem != Problem::None && s.problem != Problem::Fault) {
            pending->problem(s.problem, s.detail);
        } else if (s.problem == Problem::None) {
            Reading &r = pending->reading;
            // Any status other than "Up" gives false, which is distinct from the unset value left
            // by a router that refused the action.
            r.linkUp = s.values.value(QStringLiteral("NewPhysicalLinkStatus")) == QLatin1String("Up");
            r.downBitsPerSecond =
                IgdSoap::count(s.values.value(QStringLiteral("NewLayer1DownstreamMaxBitRate"))).value_or(0);
            r.upBitsPerSecond =
                IgdSoap::count(s.values.value(QStringLiteral("NewLayer1UpstreamMaxBitRate"))).value_or(0);
        }
        done();
    });
}

// Posts one SOAP action to the service's control URL and turns the HTTP result into a Soap.
// Transport problems pass through unchanged, and every detail is prefixed with the action's name.
void UpnpRouter::call(const IgdDescription::Service &service, const QString &action,
                      std::function<void(const Soap &)> then)
{
    const QByteArray body = IgdSoap::request(service.type, action);
    fetch(service.control, &body, IgdSoap::soapAction(service.type, action), m_limits.answerBytes,
          [action, then = std::move(then)](const Fetched &f) {
              Soap s{f.problem, action + QLatin1String(": ") + f.detail, {}};
              if (f.problem == Problem::None) {
                  const IgdSoap::Answer answer = IgdSoap::parse(f.body, action);
                  // A non-200 status is accepted only with a UPnP fault: HTTP 500 with fault code
                  // 401 becomes Fault, while HTTP 404 with no fault becomes BadAnswer.
                  if (!answer.error.isEmpty() || (f.status != 200 && answer.faultCode == 0)) {
                      s.problem = Problem::BadAnswer;
                      s.detail = QStringLiteral("%1: HTTP %2 %3").arg(action).arg(f.status).arg(answer.error);
                  } else if (answer.faultCode != 0) {
                      s.problem = Problem::Fault;
                      s.detail = QStringLiteral("%1: UPnP error %2 %3")
                                     .arg(action).arg(answer.faultCode).arg(answer.faultText);
                  } else {
                      s.values = answer.values;
                  }
              }
              then(s);
          });
}

// Starts one LanHttp request: a POST with SOAP headers when post is given, otherwise a GET. It is
// bounded by limit bytes and m_limits.requestMs.
void UpnpRouter::fetch(const QUrl &url, const QByteArray *post, const QByteArray &soapAction,
                       qint64 limit, std::function<void(const Fetched &)> then)
{
    QList<std::pair<QByteArray, QByteArray>> headers{{"User-Agent", "Kalvine"}};
    if (post) {
        headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "text/xml; charset=\"utf-8\""));
        headers.append(std::pair<QByteArray, QByteArray>("SOAPAction", soapAction));
    }
    LanHttp *http = LanHttp::start(url, post ? "POST" : "GET", headers, post ? *post : QByteArray(),
                                   limit, m_limits.requestMs, this);
    connect(http, &LanHttp::done, this,
            [this, then = std::move(then), generation = m_generation](const LanHttp::Result &r) {
                // An answer from an earlier generation is dropped and then is never called, so an
                // old reading neither finishes nor emits a signal.
                if (generation != m_generation)
                    return;
                Fetched f{Problem::None, r.error, r.status, r.body};
                // No answer is Unreachable, and any other outcome that is not Answered is
                // BadAnswer. A 3xx status is BadAnswer too, so a redirect's target is never
                // fetched.
                if (r.outcome == LanHttp::Outcome::NoAnswer) {
                    f.problem = Problem::Unreachable;
                } else if (r.outcome != LanHttp::Outcome::Answered) {
                    f.problem = Problem::BadAnswer;
                } else if (r.status >= 300 && r.status < 400) {
                    f.problem = Problem::BadAnswer;
                    f.detail = QStringLiteral("a redirect (HTTP %1), not followed").arg(r.status);
                }
                then(f);
            });
}
