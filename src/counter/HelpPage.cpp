#include "counter/HelpPage.h"

#include "platform/InterfaceLanguage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace Counter {

QString helpFileName(int language)
{
    return InterfaceLanguage::russian(language) ? QStringLiteral("HelpR.htm") : QStringLiteral("HelpE.htm");
}

QString helpPage(int language, const QStringList &folders)
{
    const QString name = helpFileName(language);
    QString fallback;
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        const QString path = QDir(folder).filePath(name);
        // A folder that happens to bear the page's name is no page.
        if (QFileInfo(path).isFile())
            return path;
        if (fallback.isEmpty())
            fallback = path;
    }
    return fallback.isEmpty() ? name : fallback;
}

QStringList helpFolders(const QString &dataDir)
{
    const QString programDir = QCoreApplication::applicationDirPath();
    return {QDir::currentPath(), programDir,
            QDir::cleanPath(programDir + QStringLiteral("/../share/kalvine")), dataDir};
}

} // namespace Counter
