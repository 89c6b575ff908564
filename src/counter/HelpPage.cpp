/*
 * Finds the help page for the interface language and words the message shown when it cannot be
 * opened. helpFolders gives the places to search, in order. helpPage walks them and returns the
 * first path that exists as a file. helpFailure chooses between a missing page and a missing
 * viewer, depending on whether that path exists.
 */
#include "counter/HelpPage.h"

#include "platform/Bilingual.h"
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
        // Only the first non-empty folder's path is kept. With folders "a" and "b", neither
        // holding the English page, the result is a/HelpE.htm.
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

QString helpFailure(bool russian, const QString &page, bool pageThere)
{
    static constexpr Bilingual kMissing{"Страница справки не найдена:\n%1",
                                        "The help page is missing:\n%1"};
    static constexpr Bilingual kNoViewer{
        "Не удалось открыть страницу справки:\n%1\n"
        "В системе не нашлось программы для просмотра веб-страниц. Установите браузер "
        "или откройте эту страницу вручную.",
        "The help page could not be opened:\n%1\n"
        "No program to show web pages was found on this system. Install a web browser "
        "or open the page yourself."};
    // The path is shown with the platform's own separators, so on Windows it reads with
    // backslashes.
    return (pageThere ? kNoViewer : kMissing).text(russian).arg(QDir::toNativeSeparators(page));
}

} // namespace Counter
