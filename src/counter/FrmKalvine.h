#pragma once

#include <QColor>
#include <QWidget>

class FrmOptions;
class QAction;
class QLabel;
class QMenu;
class QTimer;

// The strip: a borderless window above all others, without a taskbar button,
// showing the four counters side by side. Its widgets are public because the
// options dialog and the counting code reach them directly, as the strip
// reaches the dialog's fields.
class FrmKalvine : public QWidget
{
    Q_OBJECT

public:
    explicit FrmKalvine(QWidget *parent = nullptr);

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
};
