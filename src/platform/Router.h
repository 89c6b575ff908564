#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

// The household's router as an Internet gateway (UPnP IGD) on the LAN: found
// once, then asked for the byte counters of its WAN side and whether that
// connection is up. Every call returns at once; the answers come by signals,
// so a router that is slow, hung or gone never holds the caller's tick.
class Router : public QObject
{
    Q_OBJECT

public:
    // Where a router answered: the caller keeps both and hands them back to
    // use() on later starts, which then skips the discovery.
    struct Location
    {
        QUrl description; // its description's address (plain HTTP on the LAN)
        QString udn;      // the device's own name ("uuid:..."), which stays when its address changes

        bool operator==(const Location &) const = default;
    };

    // One WAN connection the router offers, paired with the counters of the
    // WAN device it belongs to.
    struct Wan
    {
        QString id;          // what the caller keeps to choose it: "<connection device UDN>,<service id>"
        QString deviceName;  // the WAN device's friendly name, may be empty
        QString service;     // "WANIPConnection" or "WANPPPConnection"
        bool defaultRoute = false; // the router sends its default route through it

        bool operator==(const Wan &) const = default;
    };

    // What the router says of itself, for the user to recognise it.
    struct Description
    {
        QString friendlyName;
        QString modelName;
        QString udn;
        QList<Wan> wans;
        QString wan; // the id of the WAN read: the caller's choice or the default route's

        bool operator==(const Description &) const = default;
    };

    enum class Problem {
        None,
        Unreachable, // no answer in time, refused connection, broken transfer
        BadAnswer,   // an answer that is not what a gateway says: garbage, too big,
                     // a redirect, a number that is no count
        Fault,       // the router refused the action (a SOAP fault)
        NotThere,    // no router chosen, another device at its address, or no such WAN
    };

    struct Reading
    {
        Problem problem = Problem::None;
        QString detail;     // what went wrong, in words for the log
        QString wan;        // the id of the WAN read
        quint64 received = 0; // WAN bytes in since the router's counter began
        quint64 sent = 0;     // WAN bytes out
        bool connected = false; // the connection's status is "Connected"
        // The WAN link's physical status is "Up"; nothing when the router
        // does not offer it.
        std::optional<bool> linkUp;
        // The link's top speeds as the router states them, 0 when unknown.
        quint64 downBitsPerSecond = 0;
        quint64 upBitsPerSecond = 0;
    };

    using QObject::QObject;

    // Looks for gateways on the LAN (about two seconds); discovered() brings
    // those that answered, none when nobody did.
    virtual void discover() = 0;
    // The router to read from now on, and the WAN: an empty `wan` is the one
    // that carries the router's default route.
    virtual void use(const Location &location, const QString &wan = {}) = 0;
    // Starts one reading; readingReady() brings it. False when a reading is
    // on its way already: its answer comes and no second one is started.
    virtual bool read() = 0;

signals:
    void discovered(const QList<Router::Location> &routers);
    // The router's description was read (at the first reading after use(),
    // and again after a reading failed).
    void described(const Router::Description &description);
    void readingReady(const Router::Reading &reading);
};
