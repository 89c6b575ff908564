#pragma once

#include <QString>

// Money and balance as the counters show them. Amounts are whole kopecks, so
// the balance falls by exactly the money shown and nothing drifts in rounding;
// only the counters' texts depend on the locale.
namespace Money {

// The money counter: at least one digit, the locale's decimal separator and
// two digits ("0,05").
QString moneyText(qint64 kopecks);

// The balance counter: like moneyText() but without a digit before the
// separator when the whole roubles are zero (",50", "-,30").
QString balanceText(qint64 kopecks);

// Money in tables people read: the locale's digit grouping and separator
// ("1 234,50", "-0,30").
QString groupedText(qint64 kopecks);

// Money for other programs to read, whatever their locale: a decimal point
// and no grouping ("12.34", "-0.30").
QString decimalText(qint64 kopecks);

// What a counted time costs at a tariff per hour, rounded to the kopeck
// (half a kopeck away from zero).
qint64 costKopecks(qint64 tariffPerHour, qint64 elapsed);

struct Charge
{
    qint64 money;   // spent in this connection
    qint64 balance; // left on the account
};

// The money spent and the balance left after `elapsed` seconds of a
// connection that started with `startBalance`.
Charge charge(qint64 tariffPerHour, qint64 startBalance, qint64 elapsed);

} // namespace Money
