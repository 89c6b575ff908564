#pragma once

#include <QList>
#include <QObject>
#include <QString>

// The connections a network manager (NetworkManager on Linux) holds: what is
// activated now, on which interface, whether it is metered, and the saved
// profiles a user may choose to count. The state is kept up to date by the
// service's own signals, so reading it costs nothing: a tick reads it every
// second without asking the service anything.
class NetworkLinks : public QObject
{
    Q_OBJECT

public:
    // One activated connection.
    struct Active
    {
        QString id;        // the profile's name, as the user knows it
        QString uuid;      // the profile's UUID
        QString type;      // the profile's type: "gsm", "cdma", "pppoe", "bluetooth",
                           // "802-3-ethernet", "802-11-wireless", "vpn", ...
        QString interface; // the interface that carries its data (ppp0, wwan0, wlan0)
        bool metered = false; // its device is metered ("yes" or "guess yes")
        QString path;      // what deactivate() needs
        // For a mobile connection, its modem as the modem manager knows it:
        // the object path (NetworkManager's device Udi) and the identifier
        // that stays the same when the modem comes back under a new path.
        QString modemPath = {};
        QString modemId = {};

        bool operator==(const Active &) const = default;
    };

    // One saved profile, for the user's choice of what is counted.
    struct Profile
    {
        QString id;
        QString uuid;
        QString type;

        bool operator==(const Profile &) const = default;
    };

    using QObject::QObject;

    // Whether the service is there now; without it nothing is activated.
    virtual bool available() const = 0;
    // The connections fully activated now, as the last signals told.
    virtual QList<Active> activated() const = 0;
    // Asks for the saved profiles, for the user's choice, without waiting:
    // profilesReady() brings them (none when the service cannot tell).
    virtual void requestProfiles() = 0;
    // Starts ending one activated connection; it does not wait. A refusal
    // comes back by deactivationFailed().
    virtual void deactivate(const Active &connection) = 0;

signals:
    // What activated() gives has changed, or the service came or went.
    void changed();
    // The service refused to end a connection: its name and the reason, as
    // the service gave it ("not authorized", ...).
    void deactivationFailed(const QString &id, const QString &reason);
    // The answer to requestProfiles().
    void profilesReady(const QList<NetworkLinks::Profile> &profiles);
};
