/*
 * Builds the statistics window: a tab widget of four pages, each in a frameless scroll area, and a
 * Close button. The window mostly passes its setters' values to the pages that show them and
 * re-emits the pages' signals as its own. m_pages holds the pages in tab order, and a page's
 * object name is what the stored place and currentPage() use. setConnections gives the pages a
 * history the window owns, and follow() updates the running connection from meter readings between
 * checkpoints. setPlace() and place() convert the geometry between twips and pixels.
 */
#include "statistics/FrmStatistics.h"

#include "history/HistoryList.h"
#include "meter/Reading.h"
#include "platform/Clock.h"
#include "platform/EnterOnButton.h"
#include "platform/KeptInWorkArea.h"
#include "platform/Twips.h"
#include "statistics/ApplicationsPage.h"
#include "statistics/ConnectionsPage.h"
#include "statistics/MobilePage.h"
#include "statistics/OverviewPage.h"
#include "statistics/WidgetNames.h"
#include "values/Placement.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QHideEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

using WidgetNames::named;

// The page rows are matched to the pages by their object names, and setLanguage's callback puts
// those texts on the pages' tabs.
const std::array<FrmStatistics::Caption, 6> FrmStatistics::Captions = {{
    {"", "Статистика", "Statistics"},
    {"PageOverview", "Обзор", "Overview"},
    {"PageConnections", "Соединения", "Connections"},
    {"PageMobile", "Мобильная связь", "Mobile"},
    {"PageApplications", "Программы", "Applications"},
    {"CmdClose", "Закрыть", "Close"},
}};

FrmStatistics::FrmStatistics(const Clock &clock, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("FrmStatistics"));
    new KeptInWorkArea(this);

    Pages = named(new QTabWidget(this), "Pages");
    // A page is a class of its own and a line here, its tab's caption a row
    // of the table.
    addPage(PageOverview = new OverviewPage);
    addPage(PageConnections = new ConnectionsPage);
    addPage(PageMobile = new MobilePage);
    addPage(PageApplications = new ApplicationsPage);

    connect(PageOverview, &OverviewPage::limitsChanged, this, &FrmStatistics::limitsChanged);
    connect(PageOverview, &OverviewPage::dataLimitsChanged, this,
            &FrmStatistics::dataLimitsChanged);
    // The data limits' first value is the billing period's first day, which the applications page
    // takes too, so that page hears each change directly.
    connect(PageOverview, &OverviewPage::dataLimitsChanged, PageApplications,
            &ApplicationsPage::setPeriodDay);
    connect(PageOverview, &OverviewPage::countedChosen, this, &FrmStatistics::countedChosen);
    // An edited plan first passes its free megabytes to the overview, then goes out as the
    // window's own signal.
    connect(PageMobile, &MobilePage::mobilePlanChanged, this, [this](const MobilePlan &plan) {
        PageOverview->setAllowance(plan.allowanceMB);
        emit mobilePlanChanged(plan);
    });

    CmdClose = named(new QPushButton(this), "CmdClose");
    // Closing hides the window with a hide event that is not spontaneous, so hideEvent reports the
    // window's place.
    connect(CmdClose, &QPushButton::clicked, this, &QWidget::close);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CmdClose);

    auto *window = new QVBoxLayout(this);
    window->addWidget(Pages, 1);
    window->addLayout(buttons);

    // Set, not taken from the layout: a page whose texts grow never makes
    // the window grow, and scrolls instead.
    setMinimumSize(kSmallest);
    // Run last, once all four pages exist, since each of these calls reaches into them.
    setLanguage(true);
    setConnections({});
    // An empty place opens the window at the opening size, centred in the primary screen's work
    // area, on the first page.
    setPlace({});
}

FrmStatistics::~FrmStatistics() = default;

void FrmStatistics::addPage(QWidget *page)
{
    // The scroll area resizes the page to its viewport and scrolls it when the page needs more
    // room. It takes no focus, so Tab moves from the tabs straight into the page.
    auto *scroll = new QScrollArea(Pages);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(page);
    Pages->addTab(scroll, QString());
    // The page, not its scroll area, is kept. Tabs and pages are appended together, so a page's
    // index here is its tab's index.
    m_pages.append(page);
}

void FrmStatistics::setLanguage(bool russian)
{
    m_russian = russian;
    WindowCaptions::show(this, Captions, russian, [this](QObject *widget, const QString &text) {
        const qsizetype index = m_pages.indexOf(qobject_cast<QWidget *>(widget));
        if (index >= 0)
            Pages->setTabText(int(index), text);
    });
    PageOverview->setLanguage(russian);
    PageConnections->setLanguage(russian);
    PageMobile->setLanguage(russian);
    PageApplications->setLanguage(russian);
}

void FrmStatistics::setHistory(const HistoryView &history)
{
    m_history = &history;
    PageOverview->setHistory(&history, m_clock.localNow());
    PageConnections->setHistory(&history);
    PageApplications->setHistory(&history, m_clock.localNow());
}

void FrmStatistics::setConnections(const QList<ConnectionRecord> &records)
{
    // The list shown goes only after the window has let go of it.
    auto list = std::make_unique<HistoryList>(records);
    setHistory(*list);
    // The old list is destroyed here, only after every page has been pointed at the new one.
    m_list = std::move(list);
}

QList<ConnectionRecord> FrmStatistics::connections() const
{
    return PageConnections->connections();
}

// The row the history holds was written at the last checkpoint; the meter
// has counted on since. The bytes since then are the period's beyond what
// the history sums for it.
void FrmStatistics::follow(const Reading &reading, qint64 periodBytes)
{
    PageOverview->setBalance(reading.balance);
    if (!reading.onLine)
        PageApplications->dropCounted();
    // The balance above is set even while hidden or off line; the running row is followed only
    // while on line and shown.
    if (!reading.onLine || !isVisible())
        return;
    const std::optional<ConnectionRecord> stored = PageConnections->running();
    if (!stored)
        return;
    // A copy of the stored row takes the meter's elapsed seconds, money and balance, and it ends
    // at the meter's time.
    ConnectionRecord live = *stored;
    live.seconds = reading.elapsed;
    live.money = reading.money;
    live.balance = reading.balance;
    live.ended = reading.now;
    // For example, a meter count of 1 500 000 bytes for the period against 1 000 000 summed by the
    // history adds 500 000 to the row's received bytes. A history sum at or above the meter's, or
    // a row with no received count, adds nothing.
    const qint64 since = periodBytes - PageOverview->periodSum().bytes;
    if (live.received && since > 0)
        *live.received += since;
    PageConnections->follow(live);
    PageOverview->follow(*stored, live);
}

void FrmStatistics::followApps(const QList<AppUsageRecord> &counted,
                               AppTrafficReply::Status status, const QString &error)
{
    PageApplications->followApps(counted, status, error, m_clock.localNow());
}

bool FrmStatistics::applicationsShown() const
{
    return isVisible() && !isMinimized() && currentPage() == PageApplications->objectName();
}

void FrmStatistics::setDesktopEntries(const DesktopEntries &entries)
{
    PageApplications->setDesktopEntries(&entries);
}

void FrmStatistics::setBalance(qint64 balance)
{
    PageOverview->setBalance(balance);
}

void FrmStatistics::setLimits(std::optional<qint64> warnBelow, bool hangUpAtZero)
{
    PageOverview->setLimits(warnBelow, hangUpAtZero);
}

std::optional<qint64> FrmStatistics::warnBelow() const
{
    return PageOverview->warnBelow();
}

bool FrmStatistics::hangUpAtZero() const
{
    return PageOverview->hangUpAtZero();
}

void FrmStatistics::setDataLimits(int periodDay, std::optional<qint64> warnMB,
                                  std::optional<qint64> limitMB)
{
    PageOverview->setDataLimits(periodDay, warnMB, limitMB);
    PageApplications->setPeriodDay(periodDay);
}

void FrmStatistics::setCountedChoices(const QStringList &texts, int current)
{
    PageOverview->setCountedChoices(texts, current);
}

void FrmStatistics::setCountedPending(const QString &inForce)
{
    PageOverview->setCountedPending(inForce);
}

void FrmStatistics::setCountedModem(const std::optional<Modems::Modem> &modem)
{
    PageMobile->setCountedModem(modem);
}

void FrmStatistics::setOperatorAnswers(const QList<UssdRecord> &answers)
{
    PageMobile->setOperatorAnswers(answers);
}

void FrmStatistics::setMobilePlan(const MobilePlan &plan)
{
    PageMobile->setMobilePlan(plan);
    PageOverview->setAllowance(plan.allowanceMB);
}

const MobilePlan &FrmStatistics::mobilePlan() const
{
    return PageMobile->mobilePlan();
}

void FrmStatistics::setModems(const QList<Modems::Modem> &modems)
{
    PageMobile->setModems(modems);
}

bool FrmStatistics::exportCsv()
{
    return PageConnections->exportCsv();
}

void FrmStatistics::setPlace(const StatisticsPlace &place)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen, the work area is taken as the opening size at the origin.
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(), kOpeningSize);
    const QSize opening = kOpeningSize.boundedTo(kLargestOpening).boundedTo(available.size());
    // The place is stored in twips. No stored geometry gives an invalid rect, which selects the
    // opening size and the centred place below.
    const QRect stored = place.geometry
                             ? QRect(Twips::toPixels(place.geometry->x()),
                                     Twips::toPixels(place.geometry->y()),
                                     Twips::toPixels(place.geometry->width()),
                                     Twips::toPixels(place.geometry->height()))
                             : QRect();
    // A size stored on a larger monitor fits this one's work area, title
    // bar included; KeptInWorkArea then pulls the window inside it.
    const QSize room =
        available.size() - QSize(0, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
    // For example, a stored 1600×1200 on a 1280×1024 work area with a 30-pixel title bar becomes
    // 1280×994. It then grows back to kSmallest in any dimension that falls below it.
    const QSize size = stored.isValid() ? stored.size().boundedTo(room).expandedTo(kSmallest) : opening;
    resize(size);
    QList<QRect> screens;
    for (const QScreen *each : QGuiApplication::screens())
        screens.append(each->geometry());
    const QSize margin = (available.size() - size) / 2;
    const QPoint middle = available.topLeft() + QPoint(margin.width(), margin.height());
    // A stored place goes to Placement::placeOnScreen with its stored corner, the new size, each
    // screen's full geometry and the centred point.
    move(stored.isValid() ? Placement::placeOnScreen(QRect(stored.topLeft(), size), screens,
                                                     middle)
                          : middle);
    showPage(place.page);
}

StatisticsPlace FrmStatistics::place() const
{
    const QRect frame(pos(), size());
    // pos() is the frame's corner and size() is the client area without the frame, which matches
    // move() and resize() in setPlace(). Both leave here in twips.
    return {QRect(Twips::fromPixels(frame.x()), Twips::fromPixels(frame.y()),
                  Twips::fromPixels(frame.width()), Twips::fromPixels(frame.height())),
            currentPage()};
}

void FrmStatistics::showPage(const QString &name)
{
    const auto page = std::find_if(m_pages.cbegin(), m_pages.cend(),
                                   [&name](const QWidget *p) { return p->objectName() == name; });
    // A name that no page has shows the first page, index 0.
    Pages->setCurrentIndex(page == m_pages.cend() ? 0 : int(page - m_pages.cbegin()));
}

QString FrmStatistics::currentPage() const
{
    return m_pages.value(Pages->currentIndex())->objectName();
}

// The window opens with the keyboard on its tabs: Ctrl+Tab and the arrows
// turn the pages, Tab goes into the page.
void FrmStatistics::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only when no child has had the focus yet, so showing the window again keeps the widget the
    // user left it on.
    if (!focusWidget())
        Pages->tabBar()->setFocus(Qt::TabFocusReason);
}

// Esc closes the window as every other window of the program, but only the
// Esc no widget took: an open list of a combo box closes first, and the
// window stays.
void FrmStatistics::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    if (!EnterOnButton::press(this, event))
        QWidget::keyPressEvent(event);
}

void FrmStatistics::hideEvent(QHideEvent *event)
{
    // A window minimised is still where it was.
    if (!event->spontaneous()) {
        // A hide the program made, as by close(), reports the window's place to be stored.
        emit placeLeft(place());
        // The meter hands no rows while the page is not shown.
        PageApplications->dropCounted();
    }
    QWidget::hideEvent(event);
}
