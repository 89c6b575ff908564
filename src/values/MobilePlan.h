#pragma once

#include <QList>
#include <QString>

#include <optional>

// What a mobile plan charges beside the hourly tariff list: a price by the
// megabyte (10^6 bytes) at home, a roaming tariff in force while the counted
// modem roams, and a bundle of free megabytes each billing period. Money is
// whole kopecks; each price is nothing when the user has not set it.
struct MobilePlan
{
    std::optional<qint64> homePerMB;
    std::optional<qint64> roamingPerHour;
    std::optional<qint64> roamingPerMB;
    // Free home megabytes per billing period before homePerMB applies.
    std::optional<qint64> allowanceMB;
    // The modem the user chose by its DeviceIdentifier; empty: the counted
    // link's, or the only one there is.
    QString modem;
    // The USSD code that asks the operator for the balance ("*100#"), empty
    // when none is set, and whether it is asked after each connection.
    QString ussdCode;
    bool ussdAfterConnection = false;

    bool operator==(const MobilePlan &) const = default;
};

namespace MobileMoney {

constexpr qint64 kBytesPerMB = 1'000'000;

// The prices of one part of a connection, at home or roaming.
struct Prices
{
    qint64 perHour = 0;
    qint64 perMB = 0;
    bool operator==(const Prices &) const = default;
};

// The prices in force: at home the hourly tariff line's price and the home
// price by the megabyte; roaming, the roaming tariff when the user set
// either of its prices (the one not set then costs nothing), else the home
// prices, so a plan without a roaming tariff charges the same abroad.
Prices prices(const MobilePlan &plan, qint64 tariffPerHour, bool roaming);

// What `bytes` cost at a price by the megabyte, rounded to the kopeck (half a
// kopeck away from zero).
qint64 dataKopecks(qint64 perMB, qint64 bytes);

// Of `bytes` moved at home, those the period's allowance leaves to pay for,
// when `usedBefore` home bytes of the period came before them. No allowance:
// all of them.
qint64 beyondAllowance(std::optional<qint64> allowanceMB, qint64 usedBefore, qint64 bytes);

// One stretch of a connection under the same prices: home or roaming, its
// seconds (the first part's with the correction) and its bytes.
struct Part
{
    bool roaming = false;
    qint64 seconds = 0;
    qint64 bytes = 0;
    bool operator==(const Part &) const = default;
};

// What a connection made of these parts costs: each part's time at its
// hourly price and its data by the megabyte, each rounded once, from the
// part's totals (never added up tick by tick, so nothing drifts). Home parts
// use the period's allowance left after `homeUsedBefore` bytes, in order.
qint64 connectionKopecks(const QList<Part> &parts, const MobilePlan &plan, qint64 tariffPerHour,
                         qint64 homeUsedBefore);

// Of what connectionKopecks() gives, the data's money of each part, in order.
QList<qint64> dataKopecksByPart(const QList<Part> &parts, const MobilePlan &plan,
                                qint64 tariffPerHour, qint64 homeUsedBefore);

} // namespace MobileMoney
