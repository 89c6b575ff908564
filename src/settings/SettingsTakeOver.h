#pragma once

#include <QString>

class Notifier;

// The user's kalvine.ini in a program folder the program cannot write (a
// managed machine's read-only copy): the program reads it, and keeps and
// writes its own copy in the folder it writes, so the balance goes on from
// the user's and nothing is lost. The copy is taken again only when the
// folder's file changed since it was taken, as when an administrator sets a
// new balance there; the copy it replaces is kept beside it.
namespace Settings {

struct TakeOver
{
    enum class Kind {
        None,    // the program writes its own folder, or that holds no settings
        Taken,   // the folder's file was copied now
        OwnCopy, // a copy older than this rule, newer than the folder's file, stays
        Apart    // the copy taken before stays: the folder's file is unchanged
    };
    Kind kind = Kind::None;
    QString from;     // the folder's kalvine.ini
    QString to;       // the copy the program reads and writes
    QString setAside; // where the copy replaced now was kept; empty if none
};

// Takes the settings over from `programDir` when `appDir` is elsewhere,
// kalvine.ini of `programDir` can be read, and no copy in `appDir` is to be
// kept. Beside the copy, kalvine.ini.taken records what was taken (a
// fingerprint), so a later start knows whether the folder's file changed.
TakeOver takeOver(const QString &programDir, const QString &appDir);

// Says what was done, once a run: a line on standard error, and when the
// settings came from a file now, a desktop notification in the language the
// copy sets. A run that only goes on as before adds no notification.
void tellTakeOver(const TakeOver &takeOver, Notifier &notifier);

} // namespace Settings
