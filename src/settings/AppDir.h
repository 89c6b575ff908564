#pragma once

#include <QString>

class QProcessEnvironment;

namespace Settings {

// The folder of the settings file and the log: the program's own folder when
// the program can write there, as a copy unpacked anywhere can; otherwise,
// as for a program installed in /usr/bin, the user's $XDG_CONFIG_HOME/kalvine
// (~/.config/kalvine by default), created when it is missing.
QString appDir(const QString &programDir, const QProcessEnvironment &environment);

QString settingsPath(const QString &appDir); // kalvine.ini in it
QString logPath(const QString &appDir);      // kalvine.log in it
QString historyPath(const QString &appDir);  // kalvine-history.sqlite in it

// What an exit could not write into that folder waits in the user's state
// folder ($XDG_STATE_HOME/kalvine, ~/.local/state/kalvine by default), one
// file per settings folder: the folder itself may be what could not be
// written. Without a home it is a hidden file in the settings folder.
QString pendingPath(const QString &appDir, const QProcessEnvironment &environment);

} // namespace Settings
