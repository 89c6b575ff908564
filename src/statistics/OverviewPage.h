#pragma once

#include "history/ConnectionRecord.h"
#include "history/HistorySums.h"
#include "statistics/WindowCaptions.h"

#include <QDateTime>
#include <QWidget>

#include <array>
#include <optional>

class BarChart;
class HistoryView;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QBoxLayout;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// The statistics window's first page: what this billing period and today
// cost, the limits the user sets, what is counted as the paid link, a bar
// chart of the money per day of the last 31 days or per month of the last
// 12, and the forecast of when the balance, the free megabytes and the data
// limit run out. It reports the user's edits by signals.
// Widgets are public for the tests.
class OverviewPage : public QWidget
{
    Q_OBJECT

public:
    using Caption = WindowCaption;
    static const std::array<Caption, 29> Captions;

    static constexpr int kDays = 31;
    static constexpr int kMonths = 12;

    explicit OverviewPage(QWidget *parent = nullptr);
    ~OverviewPage() override;

    void setLanguage(bool russian);

    // Shows this history as of `now`; it must outlive the page or be replaced.
    void setHistory(const HistoryView *history, const QDateTime &now);

    // The connection being counted as the history holds it, and as the meter
    // counts it now: the totals move by the difference.
    void follow(const ConnectionRecord &stored, const ConnectionRecord &live);
    // The sums of the billing period and of today as the history gives them.
    const HistorySums::Sum &periodSum() const { return m_period; }

    // The balance and the free megabytes the forecast reckons with; until a
    // balance is set, the forecast says nothing of it.
    void setBalance(qint64 balance);
    void setAllowance(std::optional<qint64> allowanceMB);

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
    // Shows the choice before its entries are known (the network manager
    // answers them later): the entry in force, or a word that they are being
    // asked for, and takes no choice until setCountedChoices fills it.
    void setCountedPending(const QString &inForce = {});

    // Totals.
    QGroupBox *GrpTotals;
    QLabel *LblTimeHead;
    QLabel *LblMoneyHead;
    QLabel *LblDataHead;
    QLabel *LblMonth;
    QLabel *LblMonthTime;
    QLabel *LblMonthMoney;
    QLabel *LblMonthData; // of the billing period
    QLabel *LblToday;
    QLabel *LblTodayTime;
    QLabel *LblTodayMoney;
    QLabel *LblTodayData;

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

    // What is counted as the paid link; hidden without a meter.
    QGroupBox *GrpCounted;
    QComboBox *CboCounted;

    // The chart of the money spent.
    QGroupBox *GrpChart;
    QRadioButton *OptDays;
    QRadioButton *OptMonths;
    BarChart *Chart;

    // The forecast: a row a thing that runs out, the row hidden while that
    // thing is not set; a note instead while the days are too few.
    QGroupBox *GrpForecast;
    QLabel *LblForecastNote;
    QLabel *LblBalanceOut;
    QLabel *LblBalanceOutDate;
    QLabel *LblAllowanceOut;
    QLabel *LblAllowanceOutDate;
    QLabel *LblLimitOut;
    QLabel *LblLimitOutDate;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // warnBelow in kopecks; nothing when the warning is off.
    void limitsChanged(std::optional<qint64> warnBelow, bool hangUpAtZero);
    // In megabytes; nothing when the limit is off.
    void dataLimitsChanged(int periodDay, std::optional<qint64> warnMB,
                           std::optional<qint64> limitMB);
    void countedChosen(int index);

private:
    QString caption(const char *name) const;
    void arrange(int width);
    void refreshTotals();
    void showTotals(const HistorySums::Sum &period, const HistorySums::Sum &today);
    void refreshChart();
    void refreshForecast();
    void warnEdited();
    void showWarnBelow();
    void dataLimitsEdited();
    static std::optional<qint64> megabytes(const QLineEdit *field);

    // What was spent beside what the user sets, or above it when the room is
    // too narrow for both side by side.
    QBoxLayout *m_top;
    QBoxLayout *m_spent;
    QBoxLayout *m_set;
    const HistoryView *m_history = nullptr;
    QDateTime m_now;
    bool m_russian = true;
    HistorySums::Sum m_period;
    HistorySums::Sum m_today;
    // The last days' pace, read with the totals.
    qint64 m_paceMoney = 0;
    qint64 m_paceBytes = 0;
    int m_paceDaysUsed = 0;
    std::optional<qint64> m_balance;
    std::optional<qint64> m_allowanceMB;
    std::optional<qint64> m_warnBelow;
    int m_countedShown = -1;
    struct DataLimits
    {
        int periodDay = 1;
        std::optional<qint64> warnMB;
        std::optional<qint64> limitMB;
        bool operator==(const DataLimits &) const = default;
    };
    DataLimits m_dataLimits;
};
