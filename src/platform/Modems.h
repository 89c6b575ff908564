#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// The mobile modems a modem manager (ModemManager on Linux) knows: which
// network each is registered on, whether it roams, its access technology and
// its signal. The state is kept up to date by the service's own signals, so
// reading it costs nothing: a tick may read it every second.
class Modems : public QObject
{
    Q_OBJECT

public:
    // Where the modem is registered. What the user pays differs at home and
    // abroad; every other state (idle, denied, unknown, emergency calls only)
    // carries no paid traffic and is None, except a network search.
    enum class Registration { None, Home, Searching, Roaming };
    Q_ENUM(Registration)

    // One modem, as the service last told.
    struct Modem
    {
        QString path;             // the service's object path; its number changes when the
                                  // modem comes back
        QString deviceIdentifier; // the same for the same modem across returns
        QString operatorName;     // "MTS", as the network names itself
        QString operatorCode;     // MCC+MNC: "25001"
        Registration registration = Registration::None;
        uint accessTechnologies = 0; // bit mask of AccessTechnology
        uint signalQuality = 0;      // percent, 0..100

        bool operator==(const Modem &) const = default;
    };

    // The access technologies as the service's bit mask gives them.
    enum AccessTechnology : uint {
        Pots = 1u << 0,
        Gsm = 1u << 1,
        GsmCompact = 1u << 2,
        Gprs = 1u << 3,
        Edge = 1u << 4,
        Umts = 1u << 5,
        Hsdpa = 1u << 6,
        Hsupa = 1u << 7,
        Hspa = 1u << 8,
        HspaPlus = 1u << 9,
        OneXRtt = 1u << 10,
        EvdoRev0 = 1u << 11,
        EvdoRevA = 1u << 12,
        EvdoRevB = 1u << 13,
        Lte = 1u << 14,
        FiveGNr = 1u << 15,
        LteCatM = 1u << 16,
        LteNbIot = 1u << 17,
    };

    using QObject::QObject;

    // Whether the service is there now; without it there is no modem.
    virtual bool available() const = 0;
    // Every modem the service knows, ordered by path.
    virtual QList<Modem> modems() const = 0;

signals:
    // What modems() gives has changed, or the service came or went.
    void changed();
};

namespace modems {

// A 3GPP registration state as ModemManager numbers it (MMModem3gppRegistrationState).
Modems::Registration registration(uint state);

// A short name of the newest technology in the mask ("LTE", "UMTS", "GSM"),
// empty when the mask holds none the program knows.
QString technologyName(uint accessTechnologies);

// The modem whose traffic is counted. The counted link's NetworkManager
// device names it by its Udi (the modem's path) and its DeviceId (the
// modem's DeviceIdentifier, which outlives the path when a modem comes back);
// a user's choice is a DeviceIdentifier too. When nothing names a modem (no
// NetworkManager, no choice) the only modem there is is the one; when a
// modem is named but not there, none is, rather than a wrong one.
std::optional<Modems::Modem> counted(const QList<Modems::Modem> &all, const QString &udi,
                                     const QString &deviceIdentifier);

} // namespace modems
