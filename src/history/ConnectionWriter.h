#pragma once

#include "history/ConnectionRecord.h"
#include "history/RunRows.h"

class HistoryFile;

// Writes the connections with their programs, each write after the file's
// check, and keeps every row this run wrote, as last written, to put it back
// into a new file started in place of a harmed one, under the same id.
class ConnectionWriter final
{
public:
    explicit ConnectionWriter(HistoryFile &file);

    // A new connection with its programs' rows; its row id, or 0.
    qint64 begin(const ConnectionRecord &record);
    // The row's end, seconds, money and balance so far, and endedBy once it
    // is over; the programs given replace those stored, in the same
    // transaction. An empty list leaves the stored ones.
    bool update(const ConnectionRecord &record);
    // Rows left without an end by a meter that died are ended as "crash".
    int recoverCrashed();

private:
    qint64 insert(const ConnectionRecord &record, bool keepId);
    // Writes this run's rows into a file just opened.
    void refill();

    HistoryFile &m_file;
    RunRows<ConnectionRecord> m_runRows;
};
