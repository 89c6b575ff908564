#include "settings/StoredValues.h"

#include "settings/SettingsDefaults.h"
#include "settings/clsINI.h"

#include <limits>
#include <optional>

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Digits enough for any field, few enough to add up without overflow.
constexpr qsizetype kMaxDigits = 15;

// A whole number with an optional minus; with allowFraction, a comma or a
// point and more digits may follow, rounded half away from zero.
std::optional<qint64> wholeNumber(const QString &text, bool allowFraction = false)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    const bool negative = i < t.size() && t.at(i) == u'-';
    if (negative)
        ++i;
    qint64 value = 0;
    const qsizetype first = i;
    for (; i < t.size() && isDigit(t.at(i)); ++i)
        value = value * 10 + (t.at(i).unicode() - u'0');
    if (i == first || i - first > kMaxDigits)
        return std::nullopt;
    if (allowFraction && i < t.size() && (t.at(i) == u',' || t.at(i) == u'.')) {
        ++i;
        const qsizetype fraction = i;
        for (; i < t.size() && isDigit(t.at(i)); ++i) {
        }
        if (i == fraction)
            return std::nullopt;
        if (t.at(fraction) >= u'5')
            ++value;
    }
    if (i != t.size())
        return std::nullopt;
    return negative ? -value : value;
}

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

int number(const char *section, const char *key, const QString &stored)
{
    for (const Rule &r : kRules) {
        if (qstrcmp(r.section, section) != 0 || qstrcmp(r.key, key) != 0)
            continue;
        const std::optional<qint64> value = wholeNumber(stored, r.fraction);
        if (value && *value >= r.min && *value <= r.max)
            return int(*value);
        return Settings::defaultValue(QLatin1String(section), QLatin1String(key)).toInt();
    }
    Q_UNREACHABLE();
}

} // namespace

namespace Settings {

QString balanceRoubles(const QString &stored)
{
    // Nine digits keep any balance, in kopecks, well inside the counters' range.
    const std::optional<qint64> value = wholeNumber(stored);
    if (!value || *value < -999'999'999 || *value > 999'999'999)
        return defaultValue(QStringLiteral("ostatok"), QStringLiteral("OstR"));
    // The minus stays even on 0, and leading zeros go.
    const bool negative = stored.trimmed().startsWith(u'-');
    const qint64 magnitude = negative ? -*value : *value;
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude);
}

QString balanceKopecks(const QString &stored)
{
    return QStringLiteral("%1").arg(number("ostatok", "OstK", stored), 2, 10, QLatin1Char('0'));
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
    return wholeNumber(stored) == 1;
}

QString link(const QString &stored)
{
    return stored == clsINI::NotFound() ? QString() : stored.trimmed();
}

} // namespace Settings
