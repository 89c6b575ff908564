#pragma once

#include <QString>

class Clock;
class DesktopEntries;
class InstanceLock;
class Modems;

// `kalvine --statistics` with no meter running: the statistics window alone
// on the folder's files, holding the folder's lock until it closes. True
// when a meter was started meanwhile: the caller then runs the meter in
// this process, on the lock it holds. No connection is counted here: the
// modem shown is the one the mobile plan chose, or the only one there is;
// entries, when given, name the applications.
bool showStatisticsAlone(const QString &appDir, const Clock &clock, InstanceLock &lock,
                         const Modems &modems, const DesktopEntries *entries = nullptr);
