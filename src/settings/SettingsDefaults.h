#pragma once

#include "settings/clsINI.h"

#include <QString>

#include <array>
#include <functional>

// The settings file as the program first writes it.
namespace Settings {

struct Entry
{
    const char *section;
    const char *key;
    const char *value;
};

// Every key of the default file, in the order it is written. The program slot
// names this system's web browser.
extern const std::array<Entry, 14> kDefaults;

// The default value of a key, or an empty text when the table has none.
QString defaultValue(const QString &section, const QString &key);

// Writes the table into the document, key by key in order.
void writeDefaults(clsINI &ini);

enum class DefaultsResult {
    Present,    // the file has a section: nothing is added, not even missing keys
    Written,    // it had none: the defaults replace whatever it held
    WriteFailed // it had none, and the defaults reached the document but not the file
};

// Gives a file without any section (none there, empty, only comments) the
// default settings, written by `write`. A file that exists but cannot be
// read is never written over: the document then holds the defaults for this
// run only.
DefaultsResult ensureDefaults(clsINI &ini,
                              const std::function<bool(clsINI &)> &write = &clsINI::UpdateFile);

} // namespace Settings
