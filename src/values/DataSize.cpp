/*
 * Formats a byte count in the largest decimal unit it reaches, with the default locale's number
 * format and the chosen language's unit name.
 */
#include "values/DataSize.h"

#include "platform/Bilingual.h"

#include <QLocale>

#include <array>

namespace {

struct Unit
{
    qint64 size;
    Bilingual name;
};

constexpr std::array kUnits{Unit{1000LL * 1000 * 1000, {"ГБ", "GB"}},
                            Unit{1000LL * 1000, {"МБ", "MB"}}, Unit{1000, {"кБ", "kB"}}};
constexpr Bilingual kBytes{"Б", "B"};

} // namespace

namespace DataSize {

QString text(qint64 bytes, bool russian)
{
    const QLocale locale;
    for (const Unit &unit : kUnits) {
        if (bytes < unit.size)
            continue;
        const double value = double(bytes) / double(unit.size);
        // Fewer decimals as the value grows: 12 345 678 bytes give 12,3 MB. Below 1000, negatives
        // included, the bytes are written whole.
        const int decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
        return locale.toString(value, 'f', decimals) + u' ' + unit.name.text(russian);
    }
    return locale.toString(bytes) + u' ' + kBytes.text(russian);
}

} // namespace DataSize
