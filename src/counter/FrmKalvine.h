#pragma once

#include "counter/ConnectionTime.h"
#include "history/ConnectionRecord.h"
#include "platform/HotKeys.h"
#include "settings/StoredSettings.h"

#include <QPoint>

#include <QColor>
#include <QWidget>

#include <memory>
#include <optional>

class ActivityLog;
class Clock;
class ConnectionProbe;
class DialUp;
class FrmAbout;
class FrmStatistics;
class History;
class Notifier;
class ProcessStarter;
class Shell;
class FrmOptions;
class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;

namespace Settings {
class SettingsFile;
enum class SaveOutcome;
}

// The strip: a borderless window above all others, without a taskbar button,
// showing the four counters side by side. It owns the settings in force and
// the money: the balance at the start of a connection and the running
// balance, in kopecks; the counters only show them. Widgets are public for
// the tests.
class FrmKalvine : public QWidget
{
    Q_OBJECT

public:
    // Where the strip learns whether the machine is on line and what time it
    // is; tests put fakes here. Null members take the system's own.
    struct Platform
    {
        ConnectionProbe *probe = nullptr;
        const Clock *clock = nullptr;
        DialUp *dialUp = nullptr;
        Shell *shell = nullptr;
        // Null: no system-wide keys (the strip's own keys and mouse still work).
        HotKeys *hotKeys = nullptr;
        Notifier *notifier = nullptr;
        // Starts the programs of the slots.
        ProcessStarter *starter = nullptr;
    };

    explicit FrmKalvine(QWidget *parent = nullptr);
    explicit FrmKalvine(Platform platform, QWidget *parent = nullptr);
    ~FrmKalvine() override;

    // Start-up: log, settings, autostart, language, waiting text, Timer1.
    // appDir is the folder of the settings file and the log.
    void Form_Load(const QString &appDir);
    // Shut-down: runs from closeEvent; public for the tests. warnOnFailure is
    // false when the session or a signal ends the program and nobody could
    // answer a message box.
    void Form_Unload(bool warnOnFailure = true);
    // Closes the strip without asking anything: for signals and logout.
    void closeQuietly();

    // One tick of Timer1: the connection poll, then the clock.
    void Timer1_Timer();
    void PollConnection();
    // The money and balance counters from the tariff in force and the
    // balance before the connection.
    void Money();
    // The running balance becomes the balance in force.
    void StoreBalance();
    // The layout chosen by the show flags, then the running balance and its
    // counter from the balance.
    void Pokaz(const StoredSettings &settings);

    // The settings file into the settings in force, the dialog and the
    // strip's place, layout and balance; `base` gives what the file does not
    // set. A file that no longer holds what is in force is not read back:
    // what is in force stays.
    void LoadSettings(const StoredSettings &base);
    // Every setting in force written, with the running balance and the
    // strip's place.
    void SaveSettings();

    // The five commands of the pop-up menu, also reached by the keys, the
    // double-clicks and the hot keys.
    void mnuOptions_Click();
    void mnuOtkl_Click();
    void mnuIndex_Click();
    void mnuAbout_Click();
    // The statistics window with the history, opened or brought up to date.
    void mnuStat_Click();
    void mnuExit_Click();

    // A double-click on a counter, by the alternative controls in force.
    void LblTime_DblClick();
    void LblMoney_DblClick();
    void LblOstat_DblClick();
    void LblTsys_DblClick();
    // A system-wide key combination, by the alternative controls in force.
    void HotKey_Pressed(HotKeys::Combination combination);

    // The connection history beside the settings file; null before start-up.
    History *history() const { return m_history.get(); }

    // New limits from the statistics window: in force at once and stored.
    void setLimits(std::optional<qint64> warnBelow, bool hangUpAtZero);

    // The About window, once shown; it outlives the strip until closed.
    FrmAbout *About = nullptr;
    // The statistics window, once shown.
    FrmStatistics *Statistics = nullptr;

    // The light blue behind the counters.
    static QColor CounterBackColor();
    static void SetBackColor(QLabel *label, const QColor &color);

    // The time counter's waiting text, and its text while the options are open.
    void RE();
    void RE1();

    QLabel *LblTime;  // T: connection time
    QLabel *LblMoney; // M: money spent
    QLabel *LblOstat; // A: money left on the account
    QLabel *LblTsys;  // S: system clock

    QMenu *mnuMenu; // the pop-up menu of the counters
    QAction *mnuOptions;
    QAction *mnuOtkl;
    QAction *mnuHelp; // opens the submenu holding mnuIndex and mnuAbout
    QAction *mnuIndex;
    QAction *mnuAbout;
    QAction *mnuStat;
    QAction *mnuSep1;
    QAction *mnuExit;

    QTimer *Timer1; // connection poll and counters, 1000 ms

    // The options dialog, made when it is first needed (it is the largest
    // part of the program and most runs never open it), then living as long
    // as the strip. Null until then.
    FrmOptions *Options = nullptr;
    FrmOptions *options();

    QPushButton *CmdEnter; // Enter while the strip has the focus: Options
    QPushButton *CmdExit;  // Esc while the strip has the focus: Exit

    // Folder of kalvine.ini and kalvine.log, set by Form_Load.
    QString AppDir;
    // 1 while a connection is being counted.
    qint16 OnLine = 0;
    // Counted time of the last on-line tick, correction included.
    qint64 Elapsed = 0;

    // The settings in force; `balance` is the balance before the connection
    // being counted.
    const StoredSettings &settings() const { return m_settings; }
    // The balance the balance counter shows, in kopecks.
    qint64 runningBalance() const { return m_running; }
    // The tariff in force, in kopecks an hour: the last ticked line's.
    qint64 tariff() const { return m_tariff; }

    // While on line the running balance reaches the settings file at least
    // this often, so a crash or a power cut loses at most this much charge.
    static constexpr qint64 kCheckpointSeconds = 60;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void LogY();
    void LogN();
    void connectOptions();
    void saveEdited(const StoredSettings &edited);
    bool saveAndTell(StoredSettings settings);
    void checkpoint();
    void warnIfNotSaved();
    void showSaveWarning(Settings::SaveOutcome outcome);
    void takeTariff();
    void place(int left, int top);
    void optionsClosed();
    bool counterMouse(QLabel *counter, QEvent *event);
    bool doubleClicksOn() const;
    void watchLimits();
    void recordConnection(const QString &endedBy = QString());
    void showBalance();
    bool hotKeysOn() const;
    void quitWhenNothingIsOpen();

    // A left press on a counter: where the pointer and the strip were, and
    // whether the strip follows the pointer itself.
    bool m_pressed = false;
    bool m_followingPointer = false;
    QPoint m_pressPointer;
    QPoint m_pressStrip;

    ConnectionProbe *m_probe;
    const Clock *m_clock;
    ConnectionTime m_time;
    DialUp *m_dialUp;
    Shell *m_shell;
    HotKeys *m_hotKeys;
    Notifier *m_notifier;
    ProcessStarter *m_starter;
    // What the limits did in the connection being counted: each once.
    bool m_lowBalanceTold = false;
    bool m_hungUpAtZero = false;
    std::unique_ptr<ActivityLog> m_log;
    std::unique_ptr<Settings::SettingsFile> m_file;
    std::unique_ptr<History> m_history;
    // The connection being counted as the history keeps it.
    ConnectionRecord m_record;
    bool m_historyFailureTold = false;
    bool m_recordTried = false;
    QString m_tariffLine; // the ticked line the tariff in force comes from
    StoredSettings m_settings;
    qint64 m_running = 0;
    qint64 m_money = 0; // spent in the connection being counted, as last shown
    qint64 m_tariff = 1670;
    // What the file holds as the balance, as far as this run wrote or read it.
    qint64 m_storedBalance = 0;
    qint64 m_lastCheckpoint = 0;
    bool m_loaded = false;
    bool m_unloaded = false;
    bool m_warnOnUnload = true;
};
