#pragma once

#include "values/MobilePlan.h"
#include "values/TariffLine.h"

#include <QDate>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// A program slot: the program's path and whether it starts with the meter.
struct ProgramSlot
{
    QString path;
    bool autoStart = false;

    bool operator==(const ProgramSlot &) const = default;
};

// Where the statistics window was left, in twips, and the page it showed;
// each key is in the file only once the window has been closed.
struct StatisticsPlace
{
    std::optional<QRect> geometry; // the frame's place and the window's size
    QString page;

    bool operator==(const StatisticsPlace &) const = default;
};

// Every setting kalvine.ini holds, as values. Money is whole kopecks, so
// nothing depends on how a locale writes numbers.
struct StoredSettings
{
    // The account balance, signed: -30 is "-0,30".
    qint64 balance = 10000;
    QList<TariffEntry> tariffs;
    // Seconds added to every counted connection time.
    int correction = 5;
    // Which counters the strip shows besides the time: 0 no, 1 yes, 2 a
    // greyed box, which selects no layout.
    int showMoney = 1;
    int showOstat = 1;
    int showTsys = 1;
    // 1 Russian, 0 English.
    qint16 language = 1;
    // 0 none, 1 double-clicks, 2 hot keys, 3 both.
    qint16 altMode = 3;
    // The strip's left and top edges in twips.
    int left = 6030;
    int top = -30;
    // What is counted as on line. With none of the three set, any default
    // route; with several, any of them. Link: the one network interface that
    // is paid for. Metered: the connections the network manager calls
    // metered. Connections: these connections, by name or UUID.
    QString link;
    bool metered = false;
    QStringList connections;
    std::array<ProgramSlot, 3> programs;
    // The balance below which the user is warned, in kopecks; nothing: no warning.
    std::optional<qint64> warnBelow;
    // Whether the connection is hung up when the balance reaches zero.
    bool hangUpAtZero = false;
    // The day of the month the operator's billing period starts, 1 to 28.
    int periodDay = 1;
    // The period's data at which the user is warned, and at which the link
    // is hung up, in megabytes; nothing: off.
    std::optional<qint64> dataWarnMB;
    std::optional<qint64> dataLimitMB;
    // The first day of the period whose data warning was given, so that it
    // is given once a period, whatever restarts come between.
    QDate dataWarnedPeriod;
    // Whether the file holds the limits section, or the user set a limit this
    // run: only then are the limits written, so a file that never had them
    // keeps its lines as they are.
    bool limitsStored = false;
    // Prices by the megabyte, roaming and the bundle of a mobile plan; each
    // key is in the file only once the user set it.
    MobilePlan mobile;
    StatisticsPlace statistics;

    bool operator==(const StoredSettings &) const = default;
};
