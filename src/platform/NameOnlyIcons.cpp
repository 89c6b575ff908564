/*
 * Gives file icons and type names from the file name's extension alone, so no file is opened;
 * folders go to the base provider.
 */
#include "platform/NameOnlyIcons.h"

QMimeType NameOnlyIcons::mimeOf(const QFileInfo &info) const
{
    return m_mimes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
}

QIcon NameOnlyIcons::icon(const QFileInfo &info) const
{
    if (info.isDir())
        return QFileIconProvider::icon(Folder);
    const QMimeType mime = mimeOf(info);
    const QIcon themed = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
    // A MIME type whose theme has neither icon gets the plain file icon.
    return themed.isNull() ? QFileIconProvider::icon(File) : themed;
}

QString NameOnlyIcons::type(const QFileInfo &info) const
{
    // A folder is told by the system's look at it, which reads nothing.
    if (info.isDir())
        return QFileIconProvider::type(info);
    return mimeOf(info).comment();
}
