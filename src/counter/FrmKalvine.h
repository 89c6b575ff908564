#pragma once

#include "counter/ConnectionTime.h"

#include <QColor>
#include <QWidget>

#include <memory>

class ActivityLog;
class Clock;
class ConnectionProbe;
class FrmOptions;
class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;

// The strip: a borderless window above all others, without a taskbar button,
// showing the four counters side by side. Its widgets are public because the
// options dialog and the counting code reach them directly, as the strip
// reaches the dialog's fields.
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
    // The money and balance counters from the tariff and balance fields.
    void Money();
    // The balance counter split back into the two balance fields.
    void StoreBalance();
    // The layout chosen by the three show boxes, then the balance counter
    // from the balance fields.
    void Pokaz();

    // Strip commands reached so far: Enter and the Options entry, Esc and Exit.
    void mnuOptions_Click();
    void mnuExit_Click();

    // A check box's value as the settings file stores it: 0 unticked,
    // 1 ticked, 2 greyed.
    static int CheckValue(const QCheckBox *box);
    static void SetCheckValue(QCheckBox *box, int value);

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
    QAction *mnuSep1;
    QAction *mnuExit;

    QTimer *Timer1; // connection poll and counters, 1000 ms
    QTimer *Timer2; // hot-key poll, 40 ms

    // The options dialog, created hidden with the strip and living as long.
    FrmOptions *Options;

    QPushButton *CmdEnter; // Enter while the strip has the focus: Options
    QPushButton *CmdExit;  // Esc while the strip has the focus: Exit

    // Folder of kalvine.ini and kalvine.log, set by Form_Load.
    QString AppDir;
    // The one interface that counts, from key Link of section other; empty:
    // any default route counts.
    QString Link;
    // 1 while a connection is being counted.
    qint16 OnLine = 0;
    // Counted time of the last on-line tick, correction included.
    qint64 Elapsed = 0;
    // A save of the balance has failed and the user has been told; cleared by
    // the next save that reaches the file, so one failure gives one warning.
    bool BalanceSaveFailed = false;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void LogY();
    void LogN();

    ConnectionProbe *m_probe;
    const Clock *m_clock;
    ConnectionTime m_time;
    std::unique_ptr<ActivityLog> m_log;
    bool m_loaded = false;
    bool m_unloaded = false;
    bool m_warnOnUnload = true;
};
