#pragma once

#include <QString>

#include <optional>

// Money and balance as the counters show them and the balance fields hold
// them. Amounts are counted in whole kopecks, so the balance falls by exactly
// the money shown and nothing drifts in rounding.
namespace Counter {

// An amount in kopecks read from a counter's caption or from the balance
// fields joined by joinBalance(): an optional minus, the whole roubles (none
// in ",50"), then a comma or a point and the kopecks. Both separators are
// read in every locale, so a balance written under one reads back under
// another; digit grouping is never written and is not read. Nothing when the
// text is not such an amount.
std::optional<qint64> readAmount(const QString &text);

// The money counter: at least one digit, the locale's decimal separator and
// two digits ("0,05").
QString moneyText(qint64 kopecks);

// The balance counter: like moneyText() but without a digit before the
// separator when the whole roubles are zero (",50", "-,30").
QString balanceText(qint64 kopecks);

// The balance fields put together as the strip shows them: roubles, a comma,
// kopecks, as they stand ("100" and "00" give "100,00").
QString joinBalance(const QString &roubles, const QString &kopecks);

// The tariff fields read as one number of kopecks per hour: the roubles text
// followed by the kopecks text ("16" and "70" give 1670); 0 when they do not
// make a number.
qint64 tariffKopecks(const QString &roubles, const QString &kopecks);

// What a counted time costs at a tariff per hour, rounded to the kopeck
// (half a kopeck away from zero).
qint64 costKopecks(qint64 tariffPerHour, qint64 elapsed);

struct MoneyCounters
{
    QString money;   // for LblMoney
    QString balance; // for LblOstat; empty when the balance fields hold no amount
};

// The money spent and the balance left after elapsed seconds: the tariff
// fields price the time, and the balance fields, as they were before the
// connection, lose that money.
MoneyCounters money(const QString &tariffRoubles, const QString &tariffKopecks,
                    const QString &balanceRoubles, const QString &balanceKopecks, qint64 elapsed);

struct BalanceFields
{
    QString roubles; // TxtOstR: whole roubles, "-" before them when below zero
    QString kopecks; // TxtOstK: two digits
};

// The balance counter's caption split into the two balance fields, such that
// joinBalance() of them reads back as the same amount. Below zero the minus
// goes before the roubles even when they are 0: -0,30 is "-0" and "30".
// Nothing when the caption is not an amount, so the fields keep what they hold.
std::optional<BalanceFields> storeBalance(const QString &caption);

} // namespace Counter
