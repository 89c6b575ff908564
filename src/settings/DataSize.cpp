/*
 * Formats a byte count in the user's locale, using decimal units and the largest unit the count
 * reaches.
 */
#include "settings/DataSize.h"

#include <QLocale>

#include <array>

namespace {

struct Unit
{
    qint64 size;
    const char *name;
};

constexpr std::array kUnits{Unit{1000LL * 1000 * 1000, "GB"}, Unit{1000LL * 1000, "MB"},
                            Unit{1000, "kB"}};

} // namespace

namespace DataSize {

QString text(qint64 bytes)
{
    const QLocale locale;
    for (const Unit &unit : kUnits) {
        if (bytes < unit.size)
            continue;
        const double value = double(bytes) / double(unit.size);
        // Fewer decimals as the number grows: in an English locale 1234567 bytes gives 1.23 MB,
        // 12345678 gives 12.3 MB, and 999 falls through to 999 B.
        const int decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
        return locale.toString(value, 'f', decimals) + u' ' + QLatin1String(unit.name);
    }
    return locale.toString(bytes) + QStringLiteral(" B");
}

} // namespace DataSize
