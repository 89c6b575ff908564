#pragma once

#include "settings/SettingsFile.h"

#include <QString>

namespace Settings {

// What the user is told when a save is refused or does not reach the file:
// a title and two lines joined by a carriage return.
struct SaveWarning
{
    QString title;
    QString text;
};

// The warning for an outcome other than Saved, in Russian or in English;
// `path` is named when the file could not be written, and with it
// `refusedLink`, when the file is a link that was not written through
// because it leads to no settings file.
SaveWarning saveWarning(SaveOutcome outcome, bool russian, const QString &path,
                        const QString &refusedLink = QString());

} // namespace Settings
