#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The values read from the settings file, made safe to use. A hand-edited
// file may hold anything, and a missing key reads as clsINI::NotFound(): a
// value that is not a number, or does not fit the field it goes into, gives
// the key's default instead. Numbers are whole decimal numbers with an
// optional leading minus; blanks around them are allowed.
namespace Settings {

// The whole roubles a balance may hold either way: the range of the other
// money of the program, 999 999 999 999,99, in kopecks far inside 64 bits.
inline constexpr qint64 kBalanceRoublesMost = 999'999'999'999;

// OstR, whole roubles of the balance. "-0" is kept: it is how a balance
// between -1 and 0 roubles is stored (with its kopecks in OstK).
QString balanceRoubles(const QString &stored);
// Whether OstR holds a whole number beyond that range: such a balance is
// not used, and the file keeps it as written.
bool balanceBeyondRange(const QString &stored);

// OstK, kopecks of the balance, 0 to 99, as two digits.
QString balanceKopecks(const QString &stored);

// Money, Ostat, Tsys: 0 unticked, 1 ticked, 2 greyed (which selects no layout).
int showFlag(const QString &stored);

// Kor, the correction in seconds: a 16-bit number its scroll bar can show,
// 0 to 999.
int correction(const QString &stored);

// Left and Top of the strip in twips. A fraction, after either a comma or a
// point, is rounded to whole twips.
int windowLeft(const QString &stored);
int windowTop(const QString &stored);

// Language: any 16-bit number (1 Russian, anything else English).
int language(const QString &stored);

// Alt: any 16-bit number; one outside 0 to 3 leaves the controls as they were.
int altMode(const QString &stored);

// A value of the tarif or files section: whether it is 1 as a number.
bool ticked(const QString &stored);

// Link: the one interface that counts, or empty for any default route.
QString link(const QString &stored);
// Connection: names or UUIDs separated by ',', blanks around each dropped.
// A ';' would start a comment in the file, so a name that holds either is
// given by its UUID.
QStringList connectionList(const QString &stored);
// The list as Connection stores it.
QString connectionText(const QStringList &connections);

// The balance as OstR and OstK hold it: signed whole roubles ("-0" for a
// balance between -1 and 0) and two-digit kopecks.
struct BalanceKeys
{
    QString roubles;
    QString kopecks;
};
BalanceKeys splitBalance(qint64 kopecks);

// OstR and OstK as read (made safe by balanceRoubles() and balanceKopecks()
// first, or typed into the dialog) back into kopecks.
qint64 joinBalance(const QString &roubles, const QString &kopecks);

// Warn of the limits section: an amount in kopecks as Amounts::money()
// reads it ("10,00", "10.5", "-0,30") within Amounts::kThreshold. Empty, or
// any other text: no threshold.
std::optional<qint64> limitAmount(const QString &text);

// PeriodDay: the day the billing period starts, 1 to 28; 1 for anything else.
int periodDay(const QString &stored);
// DataWarn, DataLimit, AllowanceMB: whole megabytes within
// Amounts::kMegabytes; nothing for 0 or anything else.
std::optional<qint64> megabytes(const QString &stored);

// PerMB, RoamHour, RoamMB of the mobile section: a price in kopecks within
// Amounts::kPrice; nothing for anything else.
std::optional<qint64> price(const QString &stored);
// Modem: a modem's DeviceIdentifier, blanks around it dropped.
QString modemIdentifier(const QString &stored);
// A USSD code as the user set it: digits, '*', '#' and '+' only, at most 32
// of them, as operators' codes are; anything else (the code goes to the
// modem) reads as no code.
QString ussdCode(const QString &stored);

// A threshold as Warn stores it and the dialog shows it: roubles, a comma and
// two-digit kopecks ("10,00", "-0,30"); empty for none.
QString limitText(std::optional<qint64> kopecks);

} // namespace Settings
