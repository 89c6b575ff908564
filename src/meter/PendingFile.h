#pragma once

#include "history/ConnectionRecord.h"
#include "history/History.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What an exit could not write where it belongs (kalvine.ini, the history,
// the log), kept in one small file for the next start: the balance, the
// rows of ended connections and the log's entries. The next start takes it
// in and removes it once everything reached its place.
class PendingFile
{
public:
    struct Contents
    {
        // When the exit wrote it.
        QDateTime written;
        // The running balance at the exit, in kopecks.
        qint64 balance = 0;
        // The balance kalvine.ini held then, as far as the run knew.
        qint64 fileBalance = 0;
        // Whether the balance failed to reach kalvine.ini.
        bool balanceBehind = false;
        // Rows of ended connections that did not reach the history, and
        // what the history already held of each (by id).
        QList<ConnectionRecord> rows;
        QHash<qint64, History::Data> stored;
        // Log lines that did not reach kalvine.log, oldest first.
        QStringList logLines;
    };

    explicit PendingFile(QString path);

    QString path() const { return m_path; }
    // Nothing when there is no such file, or it cannot be read as one
    // (a file that cannot be read is kept for the user to look at).
    std::optional<Contents> read() const;
    // Replaces the file whole; false when it could not be written.
    bool write(const Contents &contents) const;
    // True when no such file is left.
    bool remove() const;
    bool exists() const;

private:
    QString m_path;
};
