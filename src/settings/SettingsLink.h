#pragma once

#include <QString>

class clsINI;

// kalvine.ini may be a symbolic link, as to a file kept in a synced folder.
// A save replaces the file it reaches, so a link is written through only
// when it leads to a settings file: one to anything else (a copy of
// /etc/passwd, a folder, nothing at all) is never written, lest the save
// replace that file with settings.
namespace Settings {

struct WritePlace
{
    // Where a write goes: the file itself, or the settings file the link
    // leads to, so the link stays a link.
    QString path;
    // A link that leads elsewhere: nothing is written; linkTarget names
    // where it leads.
    bool refused = false;
    QString linkTarget;
};

WritePlace writePlace(const QString &settingsPath);

// Whether a document holds at least one section of the program's settings.
bool readsAsSettings(const clsINI &ini);

} // namespace Settings
