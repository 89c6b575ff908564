#pragma once

#include "history/RunRows.h"
#include "history/UssdRecord.h"

#include <QList>

class HistoryFile;
class HistoryReader;

// The operator's answers to balance requests in the history: written after
// the file's check as the connections are, and this run's answers put back,
// under the same ids, into a new file started in place of a harmed one.
class OperatorAnswers final
{
public:
    OperatorAnswers(HistoryFile &file, const HistoryReader &reader);

    // An answer; its row id, or 0 when it could not be written.
    qint64 add(const UssdRecord &record);
    // The user put the answer's amount in force.
    bool markApplied(qint64 id);
    // The answers, newest first, at most `count` of them.
    QList<UssdRecord> newest(int count) const;

private:
    qint64 insert(const UssdRecord &record, bool keepId);
    void refill();

    HistoryFile &m_file;
    const HistoryReader &m_reader;
    RunRows<UssdRecord> m_runAnswers;
};
