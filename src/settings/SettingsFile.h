#pragma once

#include "settings/StoredSettings.h"

#include <QString>
#include <QStringList>

#include <optional>

class clsINI;

namespace Settings {

// What a full save came to. Only Saved and NotWritten leave the settings
// confirmed; a list that fails its check is refused before anything is written.
enum class SaveOutcome { Saved, EmptyList, NoTick, NotWritten };

// The document's settings into the value, key by key. A key that is missing
// or holds no usable value gives the default; an Alt outside 0 to 3 leaves
// altMode as it was; the program slots are only ever ticked, and the slots
// beyond the stored ones keep what they hold. Without a limits section the
// limits are off and not stored.
void readSettings(const clsINI &ini, StoredSettings &settings);

// The tariff list and the program slots alone, as the strip's activation
// re-reads them.
void readTariffsAndSlots(const clsINI &ini, StoredSettings &settings);

// The value into the document: every key the program owns is set, the tarif
// and files sections are written anew at the end, every other key and
// section stays; the limits are set only when they are stored. A list that
// is empty or has no ticked line is refused (EmptyList, NoTick) and the
// document must then be dropped.
SaveOutcome writeSettings(clsINI &ini, const StoredSettings &settings);

// The keys of the balance alone, as a checkpoint during a connection writes them.
void writeBalance(clsINI &ini, qint64 balance);

// What is counted: Link, Metered and Connection of the other section. A key
// that is set is written; one that is not is taken out, so a file keeps no
// key the user did not set.
void writeCounted(clsINI &ini, const StoredSettings &settings);

// PeriodDay, DataWarn and DataLimit of the limits section, the same way:
// PeriodDay only when it is not the calendar month's 1. A limit that is off
// leaves a text the file holds that cannot be used (AmountKeys.h).
void writeDataLimits(clsINI &ini, const StoredSettings &settings);

// The statistics window's place and page: the keys of the statistics
// section, each written when set and taken out when not, and the section
// with them once it holds none.
StatisticsPlace readStatisticsPlace(const clsINI &ini);
void writeStatisticsPlace(clsINI &ini, const StatisticsPlace &place);

// The two keys of the limits section, which is added at the end when
// missing; no threshold leaves a Warn that cannot be used as it is.
void writeLimits(clsINI &ini, std::optional<qint64> warnBelow, bool hangUpAtZero);

// The settings file of one run of the meter. Every call opens its own
// document on the file and drops it when it returns, so each works on what
// the previous writer left. Writes replace the file atomically.
class SettingsFile
{
public:
    explicit SettingsFile(QString path);

    QString path() const { return m_path; }

    // The default file is written when the file has no section, then the
    // file is read into the value. An amount key whose text cannot be used
    // is told on standard error, once a run. A file that exists but cannot be read
    // gives the defaults for this run and is never written afterwards: the
    // defaults' balance must not land over the user's real one.
    void LoadSettings(StoredSettings &settings);

    // Checks the tariff list, then writes every setting.
    SaveOutcome SaveSettings(const StoredSettings &settings);
    // Every key the program owns, those of the statistics window, the
    // limits and the mobile plan too: a file that was taken away written
    // back whole. Refused as SaveSettings() refuses a list.
    SaveOutcome SaveWhole(const StoredSettings &settings);

    // The tariff list and the program slots from the file; false, and the
    // value unchanged, when the file holds no section or no longer holds what
    // is in force (see inSync()).
    bool ReadTariffsAndSlots(StoredSettings &settings);

    // The balance alone, while a connection is counted.
    bool SaveBalance(qint64 balance);

    // The limits alone, as the user sets them.
    bool SaveLimits(std::optional<qint64> warnBelow, bool hangUpAtZero);

    // What is counted alone, as the user chooses it.
    bool SaveCounted(const StoredSettings &settings);

    // The billing period's day and the data limits alone, as the user sets
    // them: a key that is set is written, one that is off taken out.
    bool SaveDataLimits(const StoredSettings &settings);
    // The mobile plan's keys: those set written, the others removed, and the
    // section with them once it holds none.
    bool SaveMobile(const MobilePlan &plan);
    // The statistics window's place and page.
    bool SaveStatisticsPlace(const StatisticsPlace &place);
    // The period whose data warning was given.
    bool SaveDataWarned(const QDate &period);

    // The balance and the strip's place, at exit.
    bool SaveOnExit(qint64 balance, int left, int top);

    // Whether the file has at least one section: false once it was taken
    // away or emptied.
    bool hasSections() const;
    // Whether the file could not be read at start-up, and so is never written.
    bool unreadable() const { return m_unreadable; }

    // The OstR text when it holds a balance beyond the range, which is not
    // used and which every write keeps as written until the user sets a
    // balance (balanceSetByUser()); empty otherwise.
    QString ignoredBalance() const { return m_ignoredRoubles; }
    void balanceSetByUser() { m_ignoredRoubles.clear(); }

    // Whether the file holds the settings in force: it could be read at
    // start-up and the last write reached it.
    bool inSync() const { return !m_unreadable && !m_lastWriteFailed; }

    // True once after a write has failed, until a write works again: the
    // failure is told to the user once, not every second.
    bool takeWarning();

    // Where the file, a symbolic link, leads when the last write was refused
    // because that is no settings file (SettingsLink.h); empty otherwise.
    QString refusedLink() const { return m_refusedLink; }

private:
    bool write(clsINI &ini);
    void keepIgnoredBalance(clsINI &ini) const;
    void tellUnusableAmounts(const clsINI &ini);

    QString m_path;
    bool m_unreadable = false;
    bool m_lastWriteFailed = false;
    bool m_warned = false;
    QStringList m_toldUnusable;
    QString m_refusedLink;
    QString m_ignoredRoubles;
    QString m_ignoredKopecks;
};

} // namespace Settings
