#pragma once

#include "platform/Modems.h"
#include "statistics/WindowCaptions.h"
#include "values/MobilePlan.h"

#include <QDialog>
#include <QList>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The mobile plan as the user edits it: the price of a megabyte at home, the
// roaming prices of an hour and of a megabyte, the free megabytes of a
// billing period and the modem whose traffic the plan prices. An empty field
// sets nothing. A field whose text is no such value (a minus, letters) is
// marked, and OK refuses it: a box names the field and what it needs, and
// the dialog stays open with that field focused. OK reports the plan by planEdited() when it differs from the one
// set; Cancel, Escape and the close box throw the edits away.
// Widgets are public for the tests.
class FrmMobile : public QDialog
{
    Q_OBJECT

public:
    using Caption = WindowCaption;
    static const std::array<Caption, 20> Captions;

    explicit FrmMobile(QWidget *parent = nullptr);

    // Shows this plan, the user's unfinished edits gone; raises no
    // planEdited.
    void setPlan(const MobilePlan &plan);
    // The plan set or last taken by OK.
    const MobilePlan &plan() const { return m_plan; }

    // The modems there are now, each offered in CboModem. The modem chosen,
    // in the plan or in the box, stays offered by its identifier when it is
    // not among them, so that a modem unplugged for now is not unchosen.
    void setModems(const QList<Modems::Modem> &modems);

    void setLanguage(bool russian);

    // Whether a field's text is one that OK does not take.
    bool isInvalid(const QLineEdit *field) const;

    void accept() override;
    void reject() override;

    // Prices in the program's money (roubles, a comma or a point, kopecks).
    QLabel *LblHomePerMB;
    QLineEdit *TxtHomePerMB;
    QLabel *LblAllowanceMB;
    QLineEdit *TxtAllowanceMB; // whole megabytes
    QLabel *LblRoamingPerHour;
    QLineEdit *TxtRoamingPerHour;
    QLabel *LblRoamingPerMB;
    QLineEdit *TxtRoamingPerMB;
    // "Automatic" first, then each modem; the data of an entry is the
    // modem's DeviceIdentifier, empty for "Automatic".
    QLabel *LblModemChoice;
    QComboBox *CboModem;
    // The code that asks the operator for the balance; it takes only what
    // such a code holds (digits, '*', '#', '+').
    QLabel *LblUssd;
    QLineEdit *TxtUssd;
    QCheckBox *ChkUssdAfter;
    QLabel *LblNote;
    QPushButton *CmdOK;
    QPushButton *CmdCancel;

signals:
    // The user took a plan other than the one set.
    void planEdited(const MobilePlan &plan);

private:
    QString caption(const char *name) const;
    MobilePlan edited() const;
    void showModems(const QString &chosen);
    void markField(QLineEdit *field);
    const QLabel *labelOf(const QLineEdit *field) const;
    bool refuseInvalid();
    void takePlan();

    MobilePlan m_plan;
    QList<Modems::Modem> m_modems;
    bool m_russian = true;
};
