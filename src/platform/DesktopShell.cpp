/*
 * Opens a local path as a file URL through Qt's desktop services.
 */
#include "platform/DesktopShell.h"

#include <QDesktopServices>
#include <QUrl>

bool DesktopShell::open(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
