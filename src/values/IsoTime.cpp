/*
 * Writes a moment as ISO 8601 text with its own UTC offset spelled out.
 */
#include "values/IsoTime.h"

#include "values/Digits.h"

#include <cstdlib>

namespace IsoTime {

QString text(const QDateTime &time, Precision precision)
{
    if (!time.isValid())
        return QString();
    const int offset = time.offsetFromUtc();
    // Fixing the offset keeps the local date and clock; an offset of -12 600 seconds ends the text
    // with "-03:30".
    const QDateTime shown = time.toOffsetFromUtc(offset);
    const int minutes = std::abs(offset) / 60;
    const Qt::DateFormat clock =
        precision == Precision::Milliseconds ? Qt::ISODateWithMs : Qt::ISODate;
    return shown.date().toString(Qt::ISODate) + u'T' + shown.time().toString(clock)
           + (offset < 0 ? u'-' : u'+') + Digits::padded(minutes / 60, 2) + u':'
           + Digits::padded(minutes % 60, 2);
}

} // namespace IsoTime
