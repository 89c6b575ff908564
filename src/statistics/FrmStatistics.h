#pragma once

#include "history/ConnectionRecord.h"
#include "history/UssdRecord.h"
#include "platform/Modems.h"
#include "statistics/WindowCaptions.h"
#include "values/MobilePlan.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class BarChart;
class Clock;
class ConnectionListModel;
class FrmMobile;
class HistoryList;
class HistoryView;
class QCheckBox;
class QComboBox;
class QSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeView;
class QTreeWidget;

// The statistics window: what this month and today cost, a bar chart of the
// money per day of the last 31 days or per month of the last 12, every
// connection newest first, the export of the history as CSV, and the balance
// limits. It shows the history it is handed and reports the user's edits of
// the limits by a signal; it reads no file itself. It asks the history for
// the sums of the days it shows and for the connections a page at a time as
// the list scrolls, so a history of years opens as fast as a new one.
// It shows the modem whose traffic is counted, and opens the mobile plan's
// window, whose edits it reports by a signal as well.
// Closing it only hides it.
// Widgets are public for the tests.
class FrmStatistics : public QWidget
{
    Q_OBJECT

public:
    // The connection list's row holds its column headings separated by '|'.
    using Caption = WindowCaption;
    static const std::array<Caption, 38> Captions;

    static constexpr int kDays = 31;
    // The operator's answers it lists, the latest.
    static constexpr int kAnswers = 100;
    static constexpr int kMonths = 12;

    // clock tells which day is today; it must outlive the window.
    explicit FrmStatistics(const Clock &clock, QWidget *parent = nullptr);
    ~FrmStatistics() override;

    // Shows this history as of the clock's now, and again at every call,
    // where the list keeps the user's selection and the rows in view; it
    // must outlive the window or be replaced.
    void setHistory(const HistoryView &history);
    // Shows these connections, in any order, as of the clock's now.
    void setConnections(const QList<ConnectionRecord> &records);
    // Every connection of the history shown, newest first, read from it now
    // (the window itself reads only what it shows).
    QList<ConnectionRecord> connections() const;

    // Writes every caption in one language. The numbers, dates and times
    // keep the locale's format whatever the language.
    void setLanguage(bool russian);
    bool isRussian() const { return m_russian; }

    // The limits shown; raises no limitsChanged.
    void setLimits(std::optional<qint64> warnBelow, bool hangUpAtZero);
    std::optional<qint64> warnBelow() const { return m_warnBelow; }
    bool hangUpAtZero() const;

    // The billing period's day and the data limits shown, and the period the
    // totals sum; raises no dataLimitsChanged.
    void setDataLimits(int periodDay, std::optional<qint64> warnMB, std::optional<qint64> limitMB);

    // The entries of the choice of what is counted, and the one in force;
    // raises no countedChosen.
    void setCountedChoices(const QStringList &texts, int current);
    // Shows the choice of what is counted before its entries are known
    // (the network manager answers them later): the box holds the entry in
    // force, or when that is empty a word that the entries are being asked
    // for, and takes no choice until setCountedChoices fills it.
    void setCountedPending(const QString &inForce = {});

    // The modem whose traffic is counted, shown with its operator, network,
    // technology and signal; nothing hides the modem's frame.
    void setCountedModem(const std::optional<Modems::Modem> &modem);
    // The operator's answers on the balance, newest first, each beside the
    // meter's balance when it came.
    void setOperatorAnswers(const QList<UssdRecord> &answers);

    // The mobile plan shown in the Mobile window; raises no
    // mobilePlanChanged.
    void setMobilePlan(const MobilePlan &plan);
    const MobilePlan &mobilePlan() const;
    // The modems the Mobile window offers for the plan.
    void setModems(const QList<Modems::Modem> &modems);

    // Asks where to save and writes the CSV there; false when it was
    // cancelled or could not be written, which a message box then says.
    bool exportCsv();

    // Totals.
    QGroupBox *GrpTotals;
    QLabel *LblTimeHead;
    QLabel *LblMoneyHead;
    QLabel *LblMonth;
    QLabel *LblMonthTime;
    QLabel *LblMonthMoney;
    QLabel *LblToday;
    QLabel *LblTodayTime;
    QLabel *LblTodayMoney;
    QLabel *LblDataHead;
    QLabel *LblMonthData; // of the billing period
    QLabel *LblTodayData;

    // The chart of the money spent.
    QGroupBox *GrpChart;
    QRadioButton *OptDays;
    QRadioButton *OptMonths;
    BarChart *Chart;

    // The connections, newest first: start, length, money, data, balance
    // after, the connection's name, the operator and whether it roamed; its
    // model fetches them as the list scrolls.
    QGroupBox *GrpConnections;
    QTreeView *LstConnections;

    // Limits.
    QGroupBox *GrpLimits;
    QLabel *LblWarn;
    QLineEdit *TxtWarn;
    QCheckBox *ChkHangUp;
    QLabel *LblPeriodDay;
    QSpinBox *SpnPeriodDay;
    QLabel *LblDataWarn;
    QLineEdit *TxtDataWarn;
    QLabel *LblDataLimit;
    QLineEdit *TxtDataLimit;

    // What is counted as the paid link.
    QGroupBox *GrpCounted;
    QComboBox *CboCounted;

    // The counted modem; hidden while there is none.
    // The operator's answers on the balance, newest first; hidden without one.
    QGroupBox *GrpAnswers;
    QTreeWidget *LstAnswers;
    QGroupBox *GrpModem;
    QLabel *LblModem;

    QPushButton *CmdMobile;
    QPushButton *CmdExport;
    QPushButton *CmdClose;

    // The mobile plan's window, opened by CmdMobile.
    FrmMobile *Mobile;

signals:
    // The user changed a limit: warnBelow in kopecks, nothing when the
    // warning is off.
    void limitsChanged(std::optional<qint64> warnBelow, bool hangUpAtZero);
    // The user changed the billing period's day or a data limit, in
    // megabytes; nothing when the limit is off.
    void dataLimitsChanged(int periodDay, std::optional<qint64> warnMB,
                           std::optional<qint64> limitMB);
    // The user chose another entry of what is counted.
    void countedChosen(int index);
    // The user took another mobile plan with OK in the Mobile window.
    void mobilePlanChanged(const MobilePlan &plan);

private:
    QString caption(const char *name) const;
    void refreshTotals();
    void refreshChart();
    void refreshList();
    void warnEdited();
    void showWarnBelow();
    void showCountedModem();
    void showAnswers();

    const HistoryView *m_history = nullptr;
    // The history of setConnections().
    std::unique_ptr<HistoryList> m_list;
    ConnectionListModel *m_rows;
    const Clock &m_clock;
    QDateTime m_now;
    bool m_russian = true;
    std::optional<qint64> m_warnBelow;
    QString m_exportFolder;
    int m_countedShown = -1;
    std::optional<Modems::Modem> m_countedModem;
    QList<UssdRecord> m_answers;
    struct DataLimits
    {
        int periodDay = 1;
        std::optional<qint64> warnMB;
        std::optional<qint64> limitMB;
        bool operator==(const DataLimits &) const = default;
    };
    DataLimits m_dataLimits;
    void dataLimitsEdited();
    static std::optional<qint64> megabytes(const QLineEdit *field);
};
