/*
 * Holds the table of keys the program writes into a new settings file, and answers lookups into
 * it. ensureDefaults() fills only a document without sections, then hands it to the given writer.
 */
#include "settings/SettingsDefaults.h"

#include "settings/clsINI.h"

namespace Settings {

const std::array<Entry, 14> kDefaults = {{
    {"ostatok", "OstR", "100"},
    {"ostatok", "OstK", "0"},
    {"show", "Time", "1"},
    {"show", "Money", "1"},
    {"show", "Ostat", "1"},
    {"show", "Tsys", "1"},
    {"other", "Kor", "5"},
    {"other", "Left", "6030"},
    {"other", "Top", "-30"},
    {"other", "Language", "1"},
    {"other", "Alt", "1"},
    {"tarif", "20:00 - 08:00   016,70", "1"},
    {"tarif", "08:00 - 20:00   020,03", "0"},
    {"files", "/usr/bin/x-www-browser", "0"},
}};

QString defaultValue(const QString &section, const QString &key)
{
    // Sections and keys match whatever their case, and the first matching row wins.
    for (const Entry &e : kDefaults)
        if (section.compare(QLatin1String(e.section), Qt::CaseInsensitive) == 0
            && key.compare(QLatin1String(e.key), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(e.value);
    return QString();
}

void writeDefaults(clsINI &ini)
{
    for (const Entry &e : kDefaults)
        ini.Value(QString::fromLatin1(e.section), QString::fromLatin1(e.key),
                  QString::fromLatin1(e.value));
}

DefaultsResult ensureDefaults(clsINI &ini, const std::function<bool(clsINI &)> &write)
{
    if (ini.SectionsCount() > 0)
        return DefaultsResult::Present;
    writeDefaults(ini);
    // The defaults stay in the document even when the write fails, so the caller still reads them.
    return write(ini) ? DefaultsResult::Written : DefaultsResult::WriteFailed;
}

} // namespace Settings
