#pragma once

#include <QString>

class Clock;
class InstanceLock;

// `kalvine --statistics` with no meter running: the statistics window alone
// on the folder's files, holding the folder's lock until it closes. True
// when a meter was started meanwhile: the caller then runs the meter in
// this process, on the lock it holds.
bool showStatisticsAlone(const QString &appDir, const Clock &clock, InstanceLock &lock);
