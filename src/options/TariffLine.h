#pragma once

#include <QString>

#include <array>

// A tariff as one line of fixed positions, 22 characters:
// "20:00 - 08:00   016,70" is 20:00 to 08:00 at 16 roubles 70 kopecks an hour.
namespace TariffLine {

QString build(int startHour, int startMinute, int endHour, int endMinute, int roubles,
              int kopecks);

// The six parts of a line, start hour to kopecks, cut where the line ends:
// a short line gives short or empty parts.
std::array<QString, 6> parts(const QString &line);

// The price of a line in kopecks per hour, its figures taken as the tariff
// fields take them: 16 roubles 70 kopecks is 1670.
qint64 priceKopecks(const QString &line);

} // namespace TariffLine
