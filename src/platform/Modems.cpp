#include "platform/Modems.h"

namespace modems {

Modems::Registration registration(uint state)
{
    switch (state) {
    case 1: // home
    case 6: // home, SMS only
    case 9: // home, CSFB not preferred
        return Modems::Registration::Home;
    case 5:  // roaming
    case 7:  // roaming, SMS only
    case 10: // roaming, CSFB not preferred
        return Modems::Registration::Roaming;
    case 2:
        return Modems::Registration::Searching;
    default: // idle, denied, unknown, emergency only, attached for RLOS
        return Modems::Registration::None;
    }
}

namespace {

struct TechnologyName
{
    uint bit;
    const char *name;
};

// Newest first: the first bit of the mask found here names it.
constexpr TechnologyName kTechnologies[] = {
    {Modems::LteNbIot, "NB-IoT"}, {Modems::LteCatM, "LTE-M"}, {Modems::FiveGNr, "5G"},
    {Modems::Lte, "LTE"},         {Modems::EvdoRevB, "EV-DO"}, {Modems::EvdoRevA, "EV-DO"},
    {Modems::EvdoRev0, "EV-DO"},  {Modems::OneXRtt, "1xRTT"},  {Modems::HspaPlus, "HSPA+"},
    {Modems::Hspa, "HSPA"},       {Modems::Hsupa, "HSUPA"},    {Modems::Hsdpa, "HSDPA"},
    {Modems::Umts, "UMTS"},       {Modems::Edge, "EDGE"},      {Modems::Gprs, "GPRS"},
    {Modems::GsmCompact, "GSM"},  {Modems::Gsm, "GSM"},        {Modems::Pots, "POTS"},
};

} // namespace

QString technologyName(uint accessTechnologies)
{
    for (const TechnologyName &t : kTechnologies)
        if (accessTechnologies & t.bit)
            return QString::fromLatin1(t.name);
    return QString();
}

std::optional<Modems::Modem> counted(const QList<Modems::Modem> &all, const QString &udi,
                                     const QString &deviceIdentifier)
{
    if (!udi.isEmpty())
        for (const Modems::Modem &modem : all)
            if (modem.path == udi)
                return modem;
    if (!deviceIdentifier.isEmpty())
        for (const Modems::Modem &modem : all)
            if (modem.deviceIdentifier == deviceIdentifier)
                return modem;
    if (udi.isEmpty() && deviceIdentifier.isEmpty() && all.size() == 1)
        return all.first();
    return std::nullopt;
}

} // namespace modems
