#pragma once

#include "settings/SettingsFile.h"
#include "settings/StoredSettings.h"
#include "values/TariffLine.h"

#include <QObject>
#include <QString>

#include <optional>

// The settings in force and kalvine.ini: their one owner. Every window
// changes a setting by asking it (the edited value in, the outcome out); it
// alone writes the file, and a write that fails is told through warning()
// the same way whichever window asked.
//
// The balance in force is the balance before the connection being counted;
// what the file gets as the balance is always handed in by the caller, who
// knows the money counted since (the running balance).
class SettingsInForce : public QObject
{
    Q_OBJECT

public:
    // What a change touched, as changed() tells it.
    enum class Part {
        All,           // a full save, a reload (Cancel), the file put back whole
        TariffsAndSlots,
        Balance,
        Place,
        LanguageAndAltMode,
        Limits,
        DataLimits,
        Counted,
        Mobile,
        StatisticsPlace,
        DataWarned,
    };

    explicit SettingsInForce(const QString &settingsPath, QObject *parent = nullptr);

    QString path() const { return m_file.path(); }
    const StoredSettings &settings() const { return m_settings; }
    const TariffLine::InForce &tariff() const { return m_tariff; }

    // Start-up: the file into force (the default file when it has no section).
    // A balance beyond the range is not taken (the one in force stays) and
    // is told; the file keeps it until the user sets one.
    void load();
    // Whether the file's balance was taken at start-up.
    bool fileBalanceUsable() const { return m_file.ignoredBalance().isEmpty(); }
    // The user typed a balance, or took the operator's: it replaces one the
    // file held beyond the range.
    void balanceSetByUser() { m_file.balanceSetByUser(); }

    // A full save: `candidate` goes into force when the outcome is Saved, or
    // NotWritten (the user confirmed it; the file is out of step and is told
    // so). The file gets `balanceToStore` as the balance. A refused list
    // changes nothing and is told.
    Settings::SaveOutcome save(const StoredSettings &candidate, qint64 balanceToStore);
    // Cancel: the file read again over `base` (what the file does not set).
    // The balance in force stays: money counted since the file was written
    // must not come back. A file out of step with what is in force is not
    // read at all.
    void reload(const StoredSettings &base);
    // The tariff list and the program slots from the file; false, and
    // nothing changed, when the file could not give them.
    bool rereadTariffsAndSlots();

    // The balance in force, as a connection's end or an exit leaves it; not
    // written.
    void setBalance(qint64 balance);
    // Where the strip stands, in twips, written with the next full save or exit.
    void setPlace(int left, int top);
    // The running balance into the file when it is not there yet (a
    // checkpoint); false when the write failed, which is told.
    bool saveBalance(qint64 running);
    // The exit's write: the running balance and the strip's place. A failure
    // is told only when warnOnFailure (nobody may be there to answer).
    bool saveOnExit(qint64 running, bool warnOnFailure);

    // The user's limits, in force at once and stored; each gives the
    // outcome of its write (Saved or NotWritten).
    Settings::SaveOutcome setLimits(std::optional<qint64> warnBelow, bool hangUpAtZero);
    Settings::SaveOutcome setDataLimits(int periodDay, std::optional<qint64> warnMB,
                                        std::optional<qint64> limitMB);
    Settings::SaveOutcome setCounted(const QString &link, bool metered,
                                     const QStringList &connections);
    // The mobile plan: in force at once for the next connection, and stored.
    Settings::SaveOutcome setMobile(const MobilePlan &plan);
    // Where the statistics window was closed and on which page; written only
    // when it differs from the place in force, so a window closed where it
    // opened writes nothing.
    Settings::SaveOutcome setStatisticsPlace(const StatisticsPlace &place);
    // The billing period whose data warning was given.
    void setDataWarned(const QDate &period);

    // The language and the alternative controls, which OK commits whatever
    // comes of its save.
    void commitLanguageAndAltMode(qint16 language, qint16 altMode);

    // Writes that failed are a state, not an event: what is in force stays,
    // and each kind of write that failed is made again, from what is in
    // force now, at the next checkpoint and at exit. True when the file then
    // holds everything in force (the running balance as the balance).
    bool catchUp(qint64 running);
    // Whether a write is waiting for catchUp().
    bool behind() const { return m_behind != 0; }
    // Whether the running balance has not reached the file.
    bool balanceBehind() const { return (m_behind & (Full | Balance)) != 0; }
    // What the file holds as the balance, as far as this run wrote or read it.
    qint64 storedBalance() const { return m_storedBalance; }

signals:
    // Something the user must read in a warning box.
    void warning(const QString &title, const QString &text);
    // A setting in force changed: every write and every change in force
    // says so, a full save too, with the part it touched.
    void changed(SettingsInForce::Part part);

private:
    // The kinds of write, as bits of m_behind.
    enum Write : unsigned {
        Full = 1u << 0,
        Balance = 1u << 1,
        LimitKeys = 1u << 2,
        DataLimitKeys = 1u << 3,
        CountedKeys = 1u << 4,
        MobileKeys = 1u << 5,
        DataWarnedKey = 1u << 6,
        StatisticsKeys = 1u << 7,
    };
    bool redo(Write kind, qint64 running);
    void restoreIfGone();
    Settings::SaveOutcome told(bool written, Write kind);
    void warnIfNotSaved();
    void warnOf(Settings::SaveOutcome outcome);

    Settings::SettingsFile m_file;
    StoredSettings m_settings;
    TariffLine::InForce m_tariff = TariffLine::atCreation();
    // What the file holds as the balance, as far as this run wrote or read it.
    qint64 m_storedBalance = 0;
    // The kinds of write that failed since they last worked.
    unsigned m_behind = 0;
};
