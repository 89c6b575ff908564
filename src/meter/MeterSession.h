#pragma once

#include "meter/Account.h"
#include "meter/ActivityLog.h"
#include "meter/AppUsage.h"
#include "meter/CountedConnection.h"
#include "meter/CountedLink.h"
#include "meter/CountedLinks.h"
#include "meter/HangUpCommand.h"
#include "meter/Limits.h"
#include "meter/Reading.h"
#include "platform/Modems.h"
#include "platform/NetworkLinks.h"
#include "settings/SettingsInForce.h"
#include "values/TariffLine.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class Clock;
class ConnectionProbe;
class DialUp;
class History;
class InterfaceCounters;
class NetworkLinks;
class Notifier;

// The meter without a window: whether a connection is counted, the
// checkpoints, and the booking of each connection's end. What is paid for is
// CountedLink's; the time, money and bytes CountedConnection's; the balance,
// the rows on their way to the history and the period's data the Account's;
// the hang-up HangUpCommand's; the limits Limits'; the settings in force and
// their file SettingsInForce's, which every window asks for a change. Each
// tick takes the probe's answer and the clock and gives one Reading; the
// strip draws it and nothing more. Nothing here waits for a person: what the
// user must read is signalled, and a write that fails is made again at the
// next checkpoint.
class MeterSession : public QObject
{
    Q_OBJECT

public:
    // The system services the meter works through; each must outlive it.
    struct Services
    {
        const Clock &clock;
        ConnectionProbe &probe;
        // The network manager's connections: what is counted by Metered and
        // Connection, and what Disconnect ends through it.
        NetworkLinks &links;
        // The interfaces' byte counters: the data each connection moved.
        InterfaceCounters &counters;
        DialUp &dialUp;
        Notifier &notifier;
        History &history;
        // The mobile modems: which network the counted one is on, and
        // whether it roams, which the mobile plan prices.
        Modems &modems;
        // The counting service: what each program moved on the counted link.
        AppTraffic &appTraffic;
    };

    // appDir is the folder of kalvine.ini and kalvine.log.
    MeterSession(Services services, const QString &appDir, QObject *parent = nullptr);

    // While on line the running balance reaches the settings file at least
    // this often, so a crash or a power cut loses at most this much charge.
    static constexpr qint64 kCheckpointSeconds = 60;
    // The clock through suspends running ahead of the awake clock by more
    // than this between two ticks means the machine slept in between.
    static constexpr qint64 kSleepSeconds = 5;

    // Start-up: the log's start entry, the history's rows left by a meter that
    // died, and the settings file into the settings in force.
    void load();
    // Shut-down: the connection's row ended as "exit" with its bytes to this
    // moment, the running balance and the strip's place written, then
    // closeWindows (the options dialog's last Cancel), then the log's stop
    // entry. A write that fails is warned about only when warnOnFailure
    // (nobody may be there to answer).
    void unload(bool warnOnFailure, const std::function<void()> &closeWindows = {});

    // One tick: the connection poll, the counting and what follows from it.
    const Reading &tick();
    // The last tick's reading, with the balance brought up to date since.
    const Reading &reading() const { return m_reading; }
    // The counted connection as the history keeps it, up to the last tick.
    const ConnectionRecord &connectionRow() const { return m_account.book().row(); }
    // Whether a write of the history or the settings failed and waits for
    // the next checkpoint.
    bool writesBehind() const { return m_account.behind(); }

    // What each program moved on the counted connection as last answered,
    // with its share of the money counted so far; empty off line.
    QList<AppUsageRecord> countedApps() const;
    // How the counting service last answered.
    AppTrafficReply::Status appsStatus() const { return m_apps.status(); }
    QString appsError() const { return m_apps.error(); }
    // Asks the counting service now, unless a request is going on: while
    // the user watches the programs, at most once a tick.
    void askApps();
    // Names applications by their desktop entries in the rows booked.
    void setAppNames(AppUsage::DisplayName names) { m_apps.setDisplayName(std::move(names)); }

    // The settings in force; `balance` is the balance before the connection
    // being counted.
    const StoredSettings &settings() const { return m_inForce.settings(); }
    // Their owner: every window changes a setting through it.
    SettingsInForce &settingsInForce() { return m_inForce; }
    // The balance the balance counter shows, in kopecks.
    qint64 runningBalance() const { return m_reading.balance; }
    // The tariff in force: the next connection's price.
    const TariffLine::InForce &tariff() const { return m_inForce.tariff(); }
    bool onLine() const { return m_reading.onLine; }
    const Clock &clock() const { return m_clock; }
    History &history() const { return m_history; }

    // OK of the options dialog: the language and the alternative controls are
    // committed whatever comes of the save, as OK commits them before it;
    // the dialog's other fields are in force only when the outcome is Saved,
    // or NotWritten (the user confirmed it; the file is out of step). The
    // balance changes only when the user typed one (balanceTyped): it is then
    // the balance before the connection being counted. Money counted while
    // the dialog was open is never given back. A refused list changes
    // nothing else in force.
    Settings::SaveOutcome commitEdited(const StoredSettings &edited, bool balanceTyped);
    // A balance the user took from elsewhere (the operator's answer), saved
    // as a balance typed in the options is; it is the balance now, so on line
    // the balance counter shows it at once.
    Settings::SaveOutcome setBalance(qint64 balance);
    // Cancel: the file read over `base` (what the file does not set); the
    // balance in force stays.
    void reload(const StoredSettings &base);
    // The strip's activation: the tariff list and the program slots from the
    // file. False, and nothing changed, when the file could not give them.
    bool rereadTariffsAndSlots();
    // The data of the billing period so far, the connection being counted
    // included, in bytes.
    qint64 periodData() const;
    // Where the strip stands, in twips, written with the settings.
    void setPlace(int left, int top);

    // The Disconnect command: starts ending what is counted as paid, the
    // network manager's connections through it and pppd's links by signal.
    // The next tick sees the link gone and books the disconnection. A link
    // that could not be ended is told to the user, once a command.
    void hangUp();

    // The modem whose network is paid for: the user's choice, else the modem
    // of the counted mobile connection (of any mobile connection off line),
    // else, where the network manager cannot tell, or off line, the only
    // modem there is. Nothing without a modem.
    std::optional<Modems::Modem> countedModem() const;
    // Whether the modem service runs at all.
    bool modemService() const { return m_modems.available(); }
    // Every modem there is, for the user's choice.
    QList<Modems::Modem> modems() const { return m_modems.modems(); }

    // What the user may choose to count, from the interfaces there are and
    // the network manager's saved profiles as last told.
    CountedLinks::Choices countedChoices();
    // Asks the network manager for its saved profiles anew, without waiting:
    // countedChoicesChanged() follows its answer.
    void askCountedChoices();

signals:
    // Something the user must read in a warning box.
    void warning(const QString &title, const QString &text);
    // The balance or its low state changed outside a tick.
    void balanceChanged();
    // A row of the history was written.
    void historyWritten();
    // The network manager told its saved profiles.
    void countedChoicesChanged();
    // The modems, or what one of them tells (network, roaming, signal), changed.
    void modemsChanged();
    // A connection is over and booked.
    void connectionEnded();

private:
    void LogY();
    void LogN();
    void PollConnection();
    void beginConnection();
    // Books the end of the counted connection, however it ended: the
    // counters read once more, the data since the last tick priced, the
    // period's data and the row brought up to date and written.
    void bookEnd(const QString &endedBy, const QDateTime &endedAt);
    void endConnection(const QString &endedBy, const QDateTime &endedAt);
    void Money();
    void StoreBalance();
    void SaveSettings();
    void checkpoint();
    // Off line: the writes that failed, made again once a checkpoint.
    void catchUp();
    void watchLimits();
    void settingsChanged(SettingsInForce::Part part);
    void writeRow(const QString &endedBy, const QDateTime &endedAt);
    void showBalance();
    bool sleptSinceLastTick();
    void refreshPeriod();
    bool russian() const;
    // Where the bytes moving now belong among the connection's parts.
    AppUsage::Slice appSlice() const;
    Settings::SaveOutcome putInForce(const StoredSettings &settings);
    void tellNotWritten();
    void tellKeptAside(const QString &name);


    const Clock &m_clock;
    ConnectionProbe &m_probe;
    NetworkLinks &m_links;
    Notifier &m_notifier;
    History &m_history;
    Modems &m_modems;
    ActivityLog m_log;
    SettingsInForce m_inForce;
    Account m_account;
    CountedConnection m_connection;
    CountedLink m_link;
    HangUpCommand m_hangUp;
    Limits m_limits;
    AppUsage m_apps;
    AppUsage::Slice m_appSlice;

    Reading m_reading;
    bool m_loaded = false;
    bool m_unloaded = false;
    qint64 m_lastCheckpoint = 0;
    // The two clocks at the last tick, to see a sleep between ticks.
    bool m_ticked = false;
    qint64 m_lastMonotonic = 0;
    qint64 m_lastAwake = 0;
    // The local time of the last tick that counted.
    QDateTime m_lastCounted;
    // The network manager's saved profiles, as last told.
    QList<NetworkLinks::Profile> m_profiles;
};
