#pragma once

#include "history/ConnectionRecord.h"
#include "platform/Bilingual.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class BarChart;
class Clock;
class ConnectionListModel;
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

// The statistics window: what this month and today cost, a bar chart of the
// money per day of the last 31 days or per month of the last 12, every
// connection newest first, the export of the history as CSV, and the balance
// limits. It shows the history it is handed and reports the user's edits of
// the limits by a signal; it reads no file itself. It asks the history for
// the sums of the days it shows and for the connections a page at a time as
// the list scrolls, so a history of years opens as fast as a new one.
// Closing it only hides it.
// Widgets are public for the tests.
class FrmStatistics : public QWidget
{
    Q_OBJECT

public:
    // A caption in both languages: the widget of that object name below the
    // window (the window itself for an empty name), or a text the window
    // uses elsewhere. The connection list's row holds its column headings
    // separated by '|'.
    struct Caption
    {
        const char *name;
        Bilingual text;
    };
    static const std::array<Caption, 28> Captions;

    static constexpr int kDays = 31;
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

    // The connections, newest first: start, length, money, balance after;
    // its model fetches them as the list scrolls.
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

    QPushButton *CmdExport;
    QPushButton *CmdClose;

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

private:
    QString caption(const char *name) const;
    void refreshTotals();
    void refreshChart();
    void refreshList();
    void warnEdited();
    void showWarnBelow();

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
