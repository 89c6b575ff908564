#pragma once

#include "history/AppUsageRecord.h"
#include "history/ConnectionRecord.h"
#include "history/UssdRecord.h"
#include "platform/AppTraffic.h"
#include "platform/Modems.h"
#include "settings/StoredSettings.h"
#include "statistics/WindowCaptions.h"
#include "values/MobilePlan.h"

#include <QList>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class ApplicationsPage;
class Clock;
class ConnectionsPage;
class DesktopEntries;
class HistoryList;
class HistoryView;
class MobilePage;
class OverviewPage;
class QPushButton;
class QTabWidget;
struct Reading;

// The statistics window: a page a tab. Overview: what this period and today
// cost, the limits, the chart and the forecast; Connections: every
// connection, newest first, and the export; Mobile: the counted modem, the
// mobile plan and the operator's answers; Applications: what each program
// moved and spent. It holds the pages and hands each
// what it shows; it reads no file itself, and reports the user's edits by
// signals. While a connection is counted, follow() moves its row and the
// totals every second between the history's checkpoints.
// It opens no larger than a laptop's screen, shrinks to 640x480, never
// resizes itself, and tells where it was and on which page when it closes.
// Closing it only hides it; Esc closes it.
// Widgets are public for the tests.
class FrmStatistics : public QWidget
{
    Q_OBJECT

public:
    using Caption = WindowCaption;
    static const std::array<Caption, 6> Captions;

    // The operator's answers it lists, the latest.
    static constexpr int kAnswers = 100;
    // The size it opens at when it has no place of its own.
    static constexpr QSize kOpeningSize{1000, 680};
    static constexpr QSize kLargestOpening{1280, 700};
    static constexpr QSize kSmallest{640, 480};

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

    // The meter's reading of this second, and the billing period's data with
    // the counted connection's: the balance the forecast reckons with and,
    // while a connection is counted, its row and the totals.
    void follow(const Reading &reading, qint64 periodBytes);

    // The counted connection's rows of each program as of now (empty while
    // off line or not known yet) and how the counting service last
    // answered, with its words when it failed.
    void followApps(const QList<AppUsageRecord> &counted, AppTrafficReply::Status status,
                    const QString &error = QString());
    // Whether the window shows the Applications page: only then need the
    // programs' rows be asked for.
    bool applicationsShown() const;
    // Names the applications by their desktop entries, which must outlive
    // the window; without, by the names stored with the rows.
    void setDesktopEntries(const DesktopEntries &entries);

    // The balance the forecast reckons with, where no meter reads it.
    void setBalance(qint64 balance);

    // Writes every caption in one language; the dates and the month names
    // too, while the amounts keep the user's own separators.
    void setLanguage(bool russian);
    bool isRussian() const { return m_russian; }

    void setLimits(std::optional<qint64> warnBelow, bool hangUpAtZero);
    std::optional<qint64> warnBelow() const;
    bool hangUpAtZero() const;
    void setDataLimits(int periodDay, std::optional<qint64> warnMB, std::optional<qint64> limitMB);
    void setCountedChoices(const QStringList &texts, int current);
    void setCountedPending(const QString &inForce = {});
    void setCountedModem(const std::optional<Modems::Modem> &modem);
    void setOperatorAnswers(const QList<UssdRecord> &answers);
    void setMobilePlan(const MobilePlan &plan);
    const MobilePlan &mobilePlan() const;
    void setModems(const QList<Modems::Modem> &modems);

    // Asks where to save and writes the CSV there.
    bool exportCsv();

    // Where the window opens: the stored place when any of it is on a
    // screen, else its size in the middle of the first screen; the page the
    // user last left it on. A place of no size gives the opening size.
    void setPlace(const StatisticsPlace &place);
    // Where it stands now and the page it shows, in twips.
    StatisticsPlace place() const;

    // The page shown, by its object name ("PageOverview", "PageConnections",
    // "PageMobile", "PageApplications"); an unknown name shows the first.
    void showPage(const QString &name);
    QString currentPage() const;

    QTabWidget *Pages;
    OverviewPage *PageOverview;
    ConnectionsPage *PageConnections;
    MobilePage *PageMobile;
    ApplicationsPage *PageApplications;
    QPushButton *CmdClose;

signals:
    void limitsChanged(std::optional<qint64> warnBelow, bool hangUpAtZero);
    void dataLimitsChanged(int periodDay, std::optional<qint64> warnMB,
                           std::optional<qint64> limitMB);
    void countedChosen(int index);
    void mobilePlanChanged(const MobilePlan &plan);
    // The window was closed: where it stood and the page it showed.
    void placeLeft(const StatisticsPlace &place);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void addPage(QWidget *page);

    // The pages in the order of their tabs, each inside a scroll area.
    QList<QWidget *> m_pages;
    const HistoryView *m_history = nullptr;
    // The history of setConnections().
    std::unique_ptr<HistoryList> m_list;
    const Clock &m_clock;
    bool m_russian = true;
};
