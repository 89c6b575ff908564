#pragma once

#include "meter/CountedLinks.h"
#include "platform/HotKeys.h"
#include "settings/SettingsFile.h"
#include "settings/StoredSettings.h"

#include <QColor>
#include <QPoint>
#include <QWidget>

class DesktopEntries;
class FrmAbout;
class HotKeysWarning;
class FrmStatistics;
class AskOperator;
class MeterSession;
class OperatorBalance;
class ProcessStarter;
class Shell;
class FrmOptions;
class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;

// The strip: a borderless window above all others, without a taskbar button,
// showing the four counters side by side. It draws the meter's readings and
// binds the commands; the money, the tariff and the connection are the
// meter's. Widgets are public for the tests.
class FrmKalvine : public QWidget
{
    Q_OBJECT

public:
    // What the strip's commands reach outside the meter; each must outlive
    // the strip.
    struct Platform
    {
        Shell &shell;
        // Starts the programs of the slots.
        ProcessStarter &starter;
        // Null: no system-wide keys (the strip's own keys and mouse still work).
        HotKeys *hotKeys = nullptr;
        // Tells the user when the hot keys cannot work; null: nothing to tell.
        HotKeysWarning *hotKeysWarning = nullptr;
        // Asks the operator for the balance; null: the menu has no such entry.
        OperatorBalance *operatorBalance = nullptr;
        // Names the applications on the usage window's Applications page;
        // null: their ids and the names stored with them.
        const DesktopEntries *desktopEntries = nullptr;
    };

    FrmKalvine(MeterSession &meter, Platform platform, QWidget *parent = nullptr);
    ~FrmKalvine() override;

    // Start-up: log, settings, autostart, language, waiting text, Timer1.
    void Form_Load();
    // Shut-down: runs from closeEvent; public for the tests. warnOnFailure is
    // false when the session or a signal ends the program and nobody could
    // answer a message box.
    void Form_Unload(bool warnOnFailure = true);
    // Closes the strip without asking anything: for signals and logout.
    void closeQuietly();

    // One tick of Timer1: the meter's tick, drawn.
    void Timer1_Timer();
    // The layout chosen by the show flags.
    void Pokaz(const StoredSettings &settings);

    // The five commands of the pop-up menu, also reached by the keys, the
    // double-clicks and the hot keys.
    void mnuOptions_Click();
    void mnuOtkl_Click();
    void mnuIndex_Click();
    void mnuAbout_Click();
    // The statistics window with the history, opened or brought up to date.
    void mnuStat_Click();
    // The statistics window on its page of the mobile plan.
    void mnuMobile_Click();
    void mnuExit_Click();

    // A double-click on a counter, by the alternative controls in force.
    void LblTime_DblClick();
    void LblMoney_DblClick();
    void LblOstat_DblClick();
    void LblTsys_DblClick();
    // A system-wide key combination, by the alternative controls in force.
    void HotKey_Pressed(HotKeys::Combination combination);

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
    QAction *mnuMobile;
    QAction *mnuUssd; // null without the operator's balance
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

    MeterSession &meter() const { return m_meter; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectOptions();
    Settings::SaveOutcome commitEdited(const StoredSettings &edited);
    void loadSettings(const StoredSettings &base);
    void showLoaded();
    void place(int left, int top);
    void tellPlace();
    void optionsClosed();
    void drawBalance();
    void followApps();
    void showWarning(const QString &title, const QString &text);
    void refreshStatistics();
    void showCountedChoices();
    // The modems and the counted one, in the statistics window when it exists.
    void showModems();
    bool counterMouse(QLabel *counter, QEvent *event);
    void endDrag();
    bool doubleClicksOn() const;
    bool hotKeysOn() const;
    bool russian() const;
    bool optionsOpen() const;
    void quitWhenNothingIsOpen();

    // A left press on a counter: where the pointer and the strip were, and
    // whether the strip follows the pointer itself.
    bool m_pressed = false;
    bool m_followingPointer = false;
    QPoint m_pressPointer;
    QPoint m_pressStrip;

    // Whether the last tick drew a connection being counted.
    bool m_drawnOnLine = false;
    AskOperator *m_askOperator = nullptr;
    MeterSession &m_meter;
    // The entries of the statistics window's choice of what is counted.
    CountedLinks::Choices m_counted;
    Shell &m_shell;
    ProcessStarter &m_starter;
    const DesktopEntries *m_desktopEntries;
    HotKeys *m_hotKeys;
    HotKeysWarning *m_hotKeysWarning;
    bool m_loaded = false;
    bool m_unloaded = false;
    bool m_warnOnUnload = true;
};
