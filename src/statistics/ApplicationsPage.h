#pragma once

#include "history/AppUsageRecord.h"
#include "history/ConnectionRecord.h"
#include "platform/AppTraffic.h"
#include "statistics/AppUsageTable.h"
#include "statistics/CsvFile.h"
#include "statistics/WindowCaptions.h"

#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QSet>
#include <QWidget>

#include <array>
#include <optional>

class DesktopEntries;
class HistoryView;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;

// The statistics window's page of what each program moved on the paid link
// and its share of the data money, for the connection, today or the billing
// period: an application a row, its programs under it when it has several or
// shares its scope, the rest of the link last. It says why the list stays
// empty when the counting service does not answer, and exports the rows as
// CSV. The connection being counted follows the meter between the history's
// checkpoints.
// Widgets are public for the tests.
class ApplicationsPage : public QWidget
{
    Q_OBJECT

public:
    using Caption = WindowCaption;
    static const std::array<Caption, 13> Captions;

    enum class Range { Connection, Today, Period };

    enum Column { NameColumn, ReceivedColumn, SentColumn, TotalColumn, MoneyColumn, ColumnCount };

    explicit ApplicationsPage(QWidget *parent = nullptr);

    void setLanguage(bool russian);

    // Names the applications by their desktop entries; without, by the
    // names stored with the rows. It must outlive the page or be replaced.
    void setDesktopEntries(const DesktopEntries *entries);

    // Shows this history as of `now`; it must outlive the page or be
    // replaced.
    void setHistory(const HistoryView *history, const QDateTime &now);
    // The day the billing period starts on, 1 to 28.
    void setPeriodDay(int periodDay);

    // The counted connection's rows as of `now` (empty while off line or not
    // known yet) and how the counting service last answered, with its words.
    void followApps(const QList<AppUsageRecord> &counted, AppTrafficReply::Status status,
                    const QString &error, const QDateTime &now);

    // Forgets the counted connection's rows until the meter hands them
    // again: rows kept from before a disconnection would count twice once
    // the history has the connection's end.
    void dropCounted();

    void setRange(Range range);
    Range range() const;

    // The applications shown, in their order.
    const QList<AppUsageTable::Application> &applications() const { return m_shown; }

    // Asks where to save and writes the rows shown there as CSV; false when
    // it was cancelled or could not be written, which a message box then
    // says.
    bool exportCsv();

    QGroupBox *GrpApps;
    QRadioButton *OptConnection;
    QRadioButton *OptToday;
    QRadioButton *OptPeriod;
    // Why the list is empty, or why it lacks what the service would count.
    QLabel *LblNote;
    QTreeWidget *LstApps;
    QPushButton *CmdExport;

private:
    QString caption(const char *name) const;
    // Reads what the history holds for the range; refresh() then adds the
    // counted connection as it is now.
    void reload();
    void refresh();
    QList<AppUsageRecord> rowsOfTheRange() const;
    void showNote();
    void showRows();
    QIcon icon(const QString &entryIcon);

    const HistoryView *m_history = nullptr;
    const DesktopEntries *m_entries = nullptr;
    QDateTime m_now;
    int m_periodDay = 1;
    bool m_russian = true;
    QList<AppUsageRecord> m_live;
    AppTrafficReply::Status m_status = AppTrafficReply::Status::Counted;
    QString m_error;

    // The newest connection of the history and its rows; the rows of the
    // range's days as the history sums them.
    std::optional<ConnectionRecord> m_latest;
    QList<AppUsageRecord> m_latestRows;
    QList<AppUsageRecord> m_rangeRows;

    QList<AppUsageTable::Application> m_shown;
    // The applications the user folded, by id: a refresh keeps them so.
    QSet<QString> m_folded;
    QHash<QString, QIcon> m_icons;
    CsvFile m_export;
};
