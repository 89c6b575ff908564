#include "values/TimeText.h"

#include "values/Digits.h"

#include <QTime>

namespace {

QString part(qint64 n)
{
    return n < 0 ? QString::number(n) : u' ' + QString::number(n);
}

} // namespace

namespace TimeText {

QString timeText(qint64 elapsed)
{
    // Division and remainder truncate toward zero, so a negative time reads
    // with a minus on each part that is not zero.
    const qint64 hours = elapsed / 3600;
    const qint64 minutes = elapsed / 60 - 60 * hours;
    const qint64 seconds = elapsed % 60;
    return part(hours) + QLatin1String(" :") + part(minutes) + QLatin1String(" :") + part(seconds);
}

QString durationText(qint64 seconds)
{
    const qint64 magnitude = seconds < 0 ? -seconds : seconds;
    return (seconds < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 3600)
           + u':' + Digits::padded(magnitude / 60 % 60, 2) + u':'
           + Digits::padded(magnitude % 60, 2);
}

QString clockText(const QTime &time)
{
    return time.toString(QStringLiteral("HH:mm:ss"));
}

} // namespace TimeText
