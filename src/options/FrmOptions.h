#pragma once

#include "settings/SettingsFile.h"
#include "settings/StoredSettings.h"

#include <QDialog>
#include <QString>

#include <functional>

class CommonDialog;
class NumericField;
class ProcessStarter;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QWindow;

// The options dialog: shows the settings it is given and hands back the
// user's edits through its signals when OK or Cancel is pressed. Created
// hidden with the strip, shown and hidden by the user, never destroyed while
// the program runs. Widgets are public for the tests.
class FrmOptions : public QDialog
{
    Q_OBJECT

public:
    // starter starts the slots' programs; it must outlive the dialog.
    explicit FrmOptions(ProcessStarter &starter, QWidget *parent = nullptr);

    // Fills every field from the value: the tariff list with its ticks, the
    // balance, correction, show boxes, program slots, language and the
    // alternative controls, which also become the committed Language and
    // AltMode.
    void showSettings(const StoredSettings &settings);
    // The tariff list and the program slots alone.
    void showTariffsAndSlots(const StoredSettings &settings);
    // The balance fields alone: the balance in force as the dialog opens.
    void showBalance(qint64 balance);
    // Whether the user changed the balance fields since they were last shown.
    bool balanceEdited() const;
    // What the fields hold now, with the committed Language and AltMode and
    // the place and link of the value last shown.
    StoredSettings edited() const;

    // Committed settings shared by the whole program.
    qint16 Language = 1; // 1 Russian; any other value English
    qint16 AltMode = 3;  // 0 none, 1 double-clicks, 2 hot keys, 3 both
    // Outcome of OK's save: 0 saved, 6 refused (the tariff list failed its check).
    qint16 SaveStatus = 0;

    // OK's save: takes the edited settings and says what came of them. A
    // dialog without one takes every OK as saved.
    using Commit = std::function<Settings::SaveOutcome(const StoredSettings &edited)>;
    void setCommit(Commit commit) { m_commit = std::move(commit); }
    // Set by the list fill to a line's stored tick right before it ticks the
    // line, so that the tick leaves earlier stored ticks standing.
    qint16 TickFromFile = 0;
    // The tariff line last built, removed, ticked or found ticked.
    QString CurrentTariffLine;

    // Write every language-dependent text of both windows.
    void Ru();
    void En();

    // The tariff list.
    qint16 TariffCount() const;
    QString BuildTariffLine() const;
    void ParseTariffLine(const QString &line);
    void FindTickedTariff();
    // Appends a line unticked, raising no tick event (Ins and the list fill).
    void AddTariffLine(const QString &line);
    void LstSpis_ItemCheck(int index);

    void ApplyAltMode();
    static int Only_Number(int KeyAscii);

    // A check box's value as the settings file stores it: 0 unticked,
    // 1 ticked, 2 greyed. The greyed state comes only from a stored 2: the
    // user's clicks switch between ticked and unticked.
    static int CheckValue(const QCheckBox *box);
    static void SetCheckValue(QCheckBox *box, int value);

    // A filter in the form of CommonDialog1 ("Programs (*.exe;*.com)|*.exe;*.com",
    // pairs of description and patterns) in Qt's form: "Programs (*.exe *.com)",
    // the pairs joined by ";;".
    static QString QtFilter(const QString &filter);

    // What starts the slots' programs from now on.
    void setProcessStarter(ProcessStarter &starter);

    // Handlers, public so that the strip's commands and the tests can run them.
    void CmdAdd_Click();
    void CmdDel_Click();
    void CmdOK_Click();
    void CmdCancel_Click();
    void Form_Activate();
    void Form_Deactivate();
    // Run: starts the slot's program, then closes the dialog as Cancel does.
    void CmdF1_Click(int index);
    // Browse: puts the chosen file into the slot; a cancelled choice leaves it.
    void CmdB1_Click(int index);

    // Program slots, top to bottom.
    QGroupBox *Frame2;
    QLabel *Label14;
    QLabel *Label15;
    QLineEdit *TxtFile[3];
    QPushButton *CmdF1[3];
    QPushButton *CmdB1[3];
    QCheckBox *ChkFil[3];
    CommonDialog *CommonDialog1;

    // Language.
    QGroupBox *Frame3;
    QRadioButton *OptRu;
    QRadioButton *OptEn;

    // Alternative controls.
    QGroupBox *Frame4;
    QLabel *LblMnu;
    QCheckBox *ChkMnu;
    QFrame *Line4;
    QFrame *Line5;
    QLabel *LblKey;
    QCheckBox *ChkKey;

    // Tariffs and balance.
    QGroupBox *FramTar;
    QLabel *Label3;
    QLabel *Label8;
    QLabel *Label7;
    QLabel *Label9;
    QLabel *Label10;
    QLabel *Label13;
    QLineEdit *TxtT1h;
    QScrollBar *hsbT1h;
    QLineEdit *TxtT1m;
    QScrollBar *hsbT1m;
    QLineEdit *TxtT2h;
    QScrollBar *hsbT2h;
    QLineEdit *TxtT2m;
    QScrollBar *hsbT2m;
    QLineEdit *TxtTarRub;
    QScrollBar *hsbTarRub;
    QLineEdit *TxtTarKop;
    QScrollBar *hsbTarKop;
    QLineEdit *TxtOstR;
    QScrollBar *hsbOstR;
    QLineEdit *TxtOstK;
    QScrollBar *hsbOstK;
    QListWidget *LstSpis;
    QPushButton *CmdAdd;
    QPushButton *CmdDel;

    // Correction.
    QGroupBox *Frame1;
    QLabel *Label2;
    QLabel *Label1;
    QLineEdit *TxtKor;
    QScrollBar *HSBkor;

    // Counters shown on the strip.
    QGroupBox *FrmShow;
    QCheckBox *ChkMoney;
    QCheckBox *ChkOstat;
    QCheckBox *ChkTsys;

    QLabel *Label4;
    QPushButton *CmdOK;
    QPushButton *CmdCancel;

    // The nine numeric fields, in the order the dialog's creation sets their
    // scroll bars.
    NumericField *Fields[9];

signals:
    // The dialog became the program's active window.
    void activated();
    // OK's first step: the strip takes the layout of the show boxes.
    void pokaz(const StoredSettings &edited);
    // Cancel's reload: the receiver reads the file over `current` (whose
    // program slots are unticked first) and shows the result again.
    void loadSettings(const StoredSettings &current);
    // OK or Cancel has hidden the dialog: the strip shows its waiting text again.
    void closed();
    // Ru or En has written the dialog's captions; the strip writes its own.
    void languageApplied(bool russian);

public slots:
    // Esc and the close box both come here: they do what Cancel does.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildSlots();
    void buildLanguage();
    void buildAltControls();
    void buildTariffs();
    void buildCorrectionAndShow();
    void buildNumericFields();
    void applyLanguage(bool russian);
    NumericField *fieldOf(const QLineEdit *text) const;
    void fitCaptions();
    void setReadingOrder();
    void focusWindowChanged(QWindow *window);
    bool ownsWindow(const QWindow *window) const;

    StoredSettings m_shown;     // the value last shown, for what the fields do not hold
    bool m_active = false;      // the program's active window is this dialog
    bool m_inItemCheck = false; // ticks changed by the tick handler raise no event
    bool m_russian = true;      // the language Ru or En last wrote
    ProcessStarter *m_starter;
    Commit m_commit;
};
