#pragma once

#include <QList>
#include <QString>

#include <array>

// One tariff line of the list ("20:00 - 08:00   016,70") and whether it is
// ticked as the tariff in force.
struct TariffEntry
{
    QString line;
    bool ticked = false;

    bool operator==(const TariffEntry &) const = default;
};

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

// The tariff fields' texts at creation: the price charged until a line is
// ticked, 16 roubles 70 kopecks an hour.
inline constexpr const char *kRoublesAtCreation = "16";
inline constexpr const char *kKopecksAtCreation = "70";

// The tariff in force and the line it comes from; the line is empty while no
// line was ever ticked.
struct InForce
{
    QString line;
    qint64 price = 0; // kopecks an hour

    bool operator==(const InForce &) const = default;
};

// What is charged before any list is read: the tariff fields' own figures.
InForce atCreation();

// The tariff in force after the list changes: its last ticked line. A list
// with no ticked line leaves the tariff before it in force, as the tariff
// fields go on showing the last line ticked.
InForce inForce(const QList<TariffEntry> &list, const InForce &before);

} // namespace TariffLine
