#pragma once

class QSqlDatabase;

// The history file's tables at every version and the steps from each to the
// next: what a file holds, and how an older one is brought up to date.
namespace HistorySchema {

// The schema this program writes.
constexpr int kVersion = 7;

// What a look at a file found.
enum class State {
    Ready,      // a history of ours, of this version or an older one, or no file yet
    NotHistory, // damaged, not a database, or another program's database
    Unusable,   // cannot be read or written, or belongs to a newer Kalvine
    Unknown,    // a reader cannot tell before SQLite undoes an interrupted write
};

// What the file is, found by reading a few pages whatever its size: the
// header (SQLite refuses a file shorter than the header says), the schema,
// the table's columns and the path to its last row. A damaged page elsewhere
// shows when a call meets it. Never writes.
State inspect(QSqlDatabase &db);

// Makes an inspected file ours: the write-ahead log, and the schema brought
// to our version in one transaction. A file already at our version with all
// its indexes is left unchanged.
State prepare(QSqlDatabase &db);

// The connections' columns in the order the reads take them.
extern const char *const kColumns;
// A connection's bytes, received and sent as far as known, as the file sums
// them; ConnectionRecord::bytes() is the same rule in memory.
extern const char kBytes[];

} // namespace HistorySchema
