/*
 * Turns the text of settings keys into values and back. Each reader falls back on the key's
 * default, or on an empty value, when the text is absent, malformed or out of range. Numeric keys
 * with fixed ranges share the kRules table, which is looked up by section and key. The balance is
 * stored as a roubles key and a kopecks key, and splitBalance and joinBalance convert between them
 * and whole kopecks, with the sign carried on the roubles text.
 */
#include "settings/StoredValues.h"

#include "settings/AmountKeys.h"
#include "settings/SettingsDefaults.h"
#include "settings/clsINI.h"
#include "values/BillingPeriod.h"
#include "values/Digits.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

struct Rule
{
    const char *section;
    const char *key;
    qint64 min;
    qint64 max;
    bool fraction;
};

constexpr qint64 kShortMin = std::numeric_limits<qint16>::min();
constexpr qint64 kShortMax = std::numeric_limits<qint16>::max();
constexpr qint64 kIntMin = std::numeric_limits<int>::min();
constexpr qint64 kIntMax = std::numeric_limits<int>::max();

// What each numeric key may hold.
constexpr Rule kRules[] = {
    {"ostatok", "OstK", 0, 99, false},
    {"show", "Money", 0, 2, false},
    {"show", "Ostat", 0, 2, false},
    {"show", "Tsys", 0, 2, false},
    {"other", "Kor", 0, 999, false},
    {"other", "Left", kIntMin, kIntMax, true},
    {"other", "Top", kIntMin, kIntMax, true},
    {"other", "Language", kShortMin, kShortMax, false},
    {"other", "Alt", kShortMin, kShortMax, false},
};

// Returns the value when it parses and lies within [min, max], and the key's default otherwise.
// For example, Kor "1200" is above 999 and gives the default.
int number(const char *section, const char *key, const QString &stored)
{
    for (const Rule &r : kRules) {
        if (qstrcmp(r.section, section) != 0 || qstrcmp(r.key, key) != 0)
            continue;
        const std::optional<qint64> value = Digits::wholeNumber(stored, r.fraction);
        if (value && *value >= r.min && *value <= r.max)
            return int(*value);
        return Settings::defaultValue(QLatin1String(section), QLatin1String(key)).toInt();
    }
    // Every caller passes a pair that is listed in kRules.
    Q_UNREACHABLE();
}

} // namespace

namespace Settings {

QString balanceRoubles(const QString &stored)
{
    const std::optional<qint64> value = Digits::wholeNumber(stored);
    if (!value || *value < -kBalanceRoublesMost || *value > kBalanceRoublesMost)
        return defaultValue(QStringLiteral("ostatok"), QStringLiteral("OstR"));
    // The minus stays even on 0, and leading zeros go.
    const bool negative = stored.trimmed().startsWith(u'-');
    // For example, stored "-0" gives the value 0 with negative true, so the result is "-0".
    const qint64 magnitude = negative ? -*value : *value;
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude);
}

bool balanceBeyondRange(const QString &stored)
{
    // An absent key is not beyond the range.
    if (stored == clsINI::NotFound())
        return false;
    const QString text = stored.trimmed();
    const QStringView digits = QStringView(text).mid(text.startsWith(u'-') ? 1 : 0);
    // Only a plain run of ASCII digits, with at most one leading minus, can be beyond the range;
    // any other text is malformed and goes to the default.
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        return false;
    const std::optional<qint64> value = Digits::wholeNumber(stored);
    // A digit run for which wholeNumber returns no value also counts as beyond the range.
    return !value || *value < -kBalanceRoublesMost || *value > kBalanceRoublesMost;
}

QString balanceKopecks(const QString &stored)
{
    return Digits::twoDigits(number("ostatok", "OstK", stored));
}

int showFlag(const QString &stored)
{
    // The three flags share their range and their default.
    return number("show", "Money", stored);
}

int correction(const QString &stored)
{
    return number("other", "Kor", stored);
}

int windowLeft(const QString &stored)
{
    return number("other", "Left", stored);
}

int windowTop(const QString &stored)
{
    return number("other", "Top", stored);
}

int language(const QString &stored)
{
    return number("other", "Language", stored);
}

int altMode(const QString &stored)
{
    return number("other", "Alt", stored);
}

bool ticked(const QString &stored)
{
    // Only text that reads as exactly 1 is ticked, so an absent or malformed key is not.
    return Digits::wholeNumber(stored) == 1;
}

QString link(const QString &stored)
{
    return stored == clsINI::NotFound() ? QString() : stored.trimmed();
}

int periodDay(const QString &stored)
{
    const std::optional<qint64> day = Digits::wholeNumber(stored);
    // A day outside the range, or text that does not read, gives the first day.
    return day && *day >= BillingPeriod::kFirstDay && *day <= BillingPeriod::kLastDay
               ? int(*day)
               : BillingPeriod::kFirstDay;
}

std::optional<qint64> megabytes(const QString &stored)
{
    const std::optional<qint64> mb = readAmount(AmountKind::Megabytes, stored).taken();
    // Zero counts as off, just like no value.
    return mb && *mb > 0 ? mb : std::nullopt;
}

QStringList connectionList(const QString &stored)
{
    QStringList list;
    if (stored == clsINI::NotFound())
        return list;
    // For example, " a, ,b" gives a and b, because items are trimmed and blank ones dropped.
    for (const QString &item : stored.split(u',')) {
        if (!item.trimmed().isEmpty())
            list.append(item.trimmed());
    }
    return list;
}

QString connectionText(const QStringList &connections)
{
    return connections.join(u',');
}

BalanceKeys splitBalance(qint64 kopecks)
{
    const qint64 magnitude = kopecks < 0 ? -kopecks : kopecks;
    // For example, -1234 gives the roubles text "-12". The sign rides on the roubles text, so -30
    // gives "-0" and keeps its minus.
    return {(kopecks < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100),
            Digits::twoDigits(magnitude)};
}

qint64 joinBalance(const QString &roubles, const QString &kopecks)
{
    const qint64 whole = Digits::leadingNumber(roubles);
    const qint64 magnitude = (whole < 0 ? -whole : whole) * 100 + Digits::leadingNumber(kopecks);
    // The sign comes from the text, because "-0" reads as 0: "-0" with "30" gives -30.
    return roubles.trimmed().startsWith(u'-') ? -magnitude : magnitude;
}

std::optional<qint64> limitAmount(const QString &text)
{
    return readAmount(AmountKind::Threshold, text).taken();
}

std::optional<qint64> price(const QString &stored)
{
    return readAmount(AmountKind::Price, stored).taken();
}

QString modemIdentifier(const QString &stored)
{
    return stored == clsINI::NotFound() ? QString() : stored.trimmed();
}

QString ussdCode(const QString &stored)
{
    // The code must be 1 to 32 characters of digits, *, # and +; anything else reads as no code.
    static const QRegularExpression code(QStringLiteral("^[0-9*#+]{1,32}$"));
    const QString trimmed = stored == clsINI::NotFound() ? QString() : stored.trimmed();
    return code.match(trimmed).hasMatch() ? trimmed : QString();
}

QString limitText(std::optional<qint64> kopecks)
{
    // When there is no limit, the text is empty.
    if (!kopecks)
        return QString();
    const BalanceKeys keys = splitBalance(*kopecks);
    // The text is the roubles, a comma, then the kopecks, split the same way as the balance keys.
    return keys.roubles + u',' + keys.kopecks;
}

} // namespace Settings
