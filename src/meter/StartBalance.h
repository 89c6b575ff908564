#pragma once

#include <QDateTime>

#include <optional>

// Which balance a start takes when kalvine.ini, the history's newest row and
// what the last exit could not write disagree: the one written last. A
// connection's money is in exactly one of them, so taking one, never adding
// them, counts nothing twice.
namespace StartBalance {

enum class Source {
    File,    // kalvine.ini, as every start when they agree
    Pending, // the exit's own record: kalvine.ini could not be written then
    History, // the history's newest row: its checkpoint or end reached the
             // history and not kalvine.ini
};

struct Sources
{
    // kalvine.ini's balance, and when the file was last written; nothing
    // when the file has no usable balance (missing, or beyond the range).
    std::optional<qint64> file;
    QDateTime fileWritten;
    // The last exit's record: its balance, when it was written, and the
    // balance kalvine.ini held then.
    struct Pending
    {
        qint64 balance = 0;
        QDateTime written;
        qint64 fileBalanceThen = 0;
    };
    std::optional<Pending> pending;
    // The history's newest row: the balance after it and its last moment.
    struct Row
    {
        qint64 balance = 0;
        QDateTime ended;
    };
    std::optional<Row> newestRow;
};

struct Verdict
{
    Source source = Source::File;
    qint64 balance = 0;
};

// Nothing when there is no balance anywhere (a first start): the defaults' stand.
std::optional<Verdict> decide(const Sources &sources);

} // namespace StartBalance
