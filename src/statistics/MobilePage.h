#pragma once

#include "history/UssdRecord.h"
#include "platform/Modems.h"
#include "statistics/WindowCaptions.h"
#include "values/MobilePlan.h"

#include <QList>
#include <QWidget>

#include <array>
#include <optional>

class FrmMobile;
class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;

// The statistics window's page of the mobile link: the modem whose traffic
// is counted, the mobile plan in force with the button to its window, and
// the operator's answers on the balance. It reports the plan the user took
// by a signal.
// Widgets are public for the tests.
class MobilePage : public QWidget
{
    Q_OBJECT

public:
    using Caption = WindowCaption;
    static const std::array<Caption, 11> Captions;
    // The plan's rows shown: prices, free megabytes and the balance's code.
    static constexpr int kPlanRows = 5;

    explicit MobilePage(QWidget *parent = nullptr);

    void setLanguage(bool russian);

    // The modem whose traffic is counted, shown with its operator, network,
    // technology and signal; nothing hides the modem's frame.
    void setCountedModem(const std::optional<Modems::Modem> &modem);
    // The operator's answers on the balance, newest first, each beside the
    // meter's balance when it came.
    void setOperatorAnswers(const QList<UssdRecord> &answers);

    // The plan shown here and in the Mobile window; raises no planChanged.
    void setMobilePlan(const MobilePlan &plan);
    const MobilePlan &mobilePlan() const;
    // The modems the Mobile window offers for the plan.
    void setModems(const QList<Modems::Modem> &modems);

    QGroupBox *GrpModem;
    QLabel *LblModem;
    // The plan in force: a name and a value a row.
    QGroupBox *GrpPlan;
    std::array<QLabel *, kPlanRows> LblPlanNames;
    std::array<QLabel *, kPlanRows> LblPlanValues;
    QPushButton *CmdMobile;
    // The operator's answers, newest first; hidden without one.
    QGroupBox *GrpAnswers;
    QTreeWidget *LstAnswers;

    // The mobile plan's window, opened by CmdMobile.
    FrmMobile *Mobile;

signals:
    // The user took another mobile plan with OK in the Mobile window.
    void mobilePlanChanged(const MobilePlan &plan);

private:
    QString caption(const char *name) const;
    void showCountedModem();
    void showAnswers();
    void showPlan();

    bool m_russian = true;
    std::optional<Modems::Modem> m_countedModem;
    QList<UssdRecord> m_answers;
};
