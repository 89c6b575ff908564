#pragma once

#include <QFileIconProvider>
#include <QMimeDatabase>

// Icons and type names of files from their names alone. Qt's own read a
// file whose name tells nothing of its type, such as the history's
// "-shm" and "-wal" files beside kalvine.ini; and a descriptor of one of
// them opened and closed in this process drops every lock SQLite holds on
// it, so that another program's reader could reset a file the meter has
// mapped.
class NameOnlyIcons final : public QFileIconProvider
{
public:
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;

private:
    QMimeType mimeOf(const QFileInfo &info) const;

    QMimeDatabase m_mimes;
};
