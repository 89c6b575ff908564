#pragma once

#include "platform/DesktopEntries.h"

#include <QHash>
#include <QProcessEnvironment>
#include <QStringList>

// The desktop entries as freedesktop.org's menus find them: "<id>.desktop"
// in the applications folder of $XDG_DATA_HOME, then of each folder of
// $XDG_DATA_DIRS, the first found winning; a dash of the id may stand for a
// subfolder ("kde4-foo" is also kde4/foo.desktop). Each id is read once.
class XdgDesktopEntries final : public DesktopEntries
{
public:
    // The folders of the program's environment.
    XdgDesktopEntries();
    // These applications folders, in their order.
    explicit XdgDesktopEntries(QStringList folders);

    std::optional<DesktopEntry> find(const QString &appId, bool russian) const override;

    // The applications folders an environment names, in their order;
    // relative paths are ignored, as the base directory rules say.
    static QStringList applicationFolders(const QProcessEnvironment &environment);

    // Whether an id may be looked up: one that could name a file outside
    // the folders is not.
    static bool lookable(const QString &appId);

private:
    // The keys of a [Desktop Entry] group that this needs, as read.
    struct Keys
    {
        QHash<QString, QString> names; // by locale, "" for the plain Name
        QString icon;
    };

    QString path(const QString &appId) const;
    static std::optional<Keys> read(const QString &file);

    QStringList m_folders;
    mutable QHash<QString, std::optional<Keys>> m_read;
};
