/*
 * Decides where a save may go when the settings path is a symbolic link. A plain path is written
 * as it is. A link is written through only when its resolved target is a regular file that reads
 * and holds at least one of the program's own sections.
 */
#include "settings/SettingsLink.h"

#include "settings/clsINI.h"

#include <QFileInfo>

namespace {

constexpr const char *kOwnSections[] = {"ostatok", "show", "other", "tarif",
                                        "files", "limits", "mobile"};

} // namespace

namespace Settings {

bool readsAsSettings(const clsINI &ini)
{
    for (const char *section : kOwnSections) {
        if (ini.SectionExists(QLatin1String(section)))
            return true;
    }
    return false;
}

WritePlace writePlace(const QString &settingsPath)
{
    const QFileInfo file(settingsPath);
    if (!file.isSymLink())
        return {settingsPath, false, QString()};
    // Every link of a chain resolved; empty for one that leads nowhere.
    const QString target = file.canonicalFilePath();
    // A broken link names its raw target, because the canonical path is empty.
    if (target.isEmpty() || !QFileInfo(target).isFile())
        return {QString(), true, target.isEmpty() ? file.symLinkTarget() : target};
    clsINI ini;
    ini.FileName(target);
    if (ini.ReadFailed() || !readsAsSettings(ini))
        return {QString(), true, target};
    return {target, false, QString()};
}

} // namespace Settings
