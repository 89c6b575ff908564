#pragma once

#include <QString>

class Clock;

// `kalvine --statistics` when no meter runs on the settings folder: the
// statistics window alone, over the history and the settings file there,
// until the user closes it. Returns the program's exit status.
int showStatisticsAlone(const QString &appDir, const Clock &clock);
