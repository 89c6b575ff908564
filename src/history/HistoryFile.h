#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class Clock;
class QSqlDatabase;
class QSqlQuery;

// The history's file and its checks: opening it, the look before each write
// that it is still the file opened, and a damaged, foreign or replaced file
// (a folder too) set aside under a ".corrupt-" name with a new one started in
// its place. What the new file must hold is written by those who wrote it
// before, through onNewFile().
class HistoryFile final
{
public:
    // clock gives the time a kept file is named after; it must outlive this.
    HistoryFile(QString path, const Clock &clock);
    ~HistoryFile();
    HistoryFile(const HistoryFile &) = delete;
    HistoryFile &operator=(const HistoryFile &) = delete;

    QString path() const { return m_path; }
    // The connection to the file, for statements; closed when not open.
    QSqlDatabase database() const;

    // Opens the file, creating it or bringing an older schema up to date.
    // Anything at the path that is not a usable history of ours (a damaged
    // file, another program's database, a folder) is set aside and a new one
    // made. False when no history can be kept: the folder cannot be written,
    // or a newer Kalvine wrote the file.
    bool open();
    bool isOpen() const { return m_open; }

    // Whether a write may go ahead: the file is still the one opened, or a
    // new one was started in its place, or a closed history opened now.
    bool readyToWrite();
    // Logs and counts a failed statement; a damaged file is set aside and a
    // new one started, so that the calls after this one work. True when that
    // new file was started.
    bool failed(const QSqlQuery &query, const char *what);
    // How many statements have failed since the file was opened.
    int failures() const { return m_failures; }

    // Called each time a file is opened, the first time and every new one
    // started after, in the order given: writers put this run's rows back.
    void onNewFile(std::function<void()> refill);

    // The name a damaged or foreign file was kept under since the last call,
    // at opening or while running; empty when none was.
    QString takeKeptAside();
    // Whether the file was removed while running and a new one started in
    // its place since the last call.
    bool takeGoneWhileRunning();

private:
    // The file opened, as the system names it.
    struct FileId
    {
        quint64 device = 0;
        quint64 inode = 0;
    };

    bool stillTheFileOpened() const;
    void rememberFile();
    void forgetFile();
    // Sets what stands at the path aside and starts a new file.
    void startAnew();
    void opened();

    QString m_path;
    const Clock &m_clock;
    QString m_connectionName;
    bool m_open = false;
    int m_failures = 0;
    std::optional<FileId> m_file;
    // A descriptor of that file, open while SQLite holds it.
    int m_handle = -1;
    QList<std::function<void()>> m_refills;
    QString m_keptAside;
    bool m_goneWhileRunning = false;
};
