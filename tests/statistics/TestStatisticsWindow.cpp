// The statistics window as a frame of pages: the room each page gives its
// list, a size that fits a laptop and never changes by itself, the place and
// the page it keeps, Esc and Tab, the counted connection followed every
// second from the meter's readings, and the forecast on the Overview page.
#include "history/HistoryList.h"
#include "meter/Reading.h"
#include "platform/Twips.h"
#include "statistics/BarChart.h"
#include "statistics/ConnectionListModel.h"
#include "statistics/ConnectionsPage.h"
#include "statistics/FrmMobile.h"
#include "statistics/FrmStatistics.h"
#include "statistics/MobilePage.h"
#include "statistics/OverviewPage.h"
#include "../support/FakeClock.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

// Lets the placeLeft argument be read back out of the QSignalSpy's QVariant as a StatisticsPlace.
Q_DECLARE_METATYPE(StatisticsPlace)

namespace {

// Times in a given month at +03:00, so every record and reading shares kNow's offset.
QDateTime at(int month, int day, int hour, int minute)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::OffsetFromUTC, 3 * 3600);
}

// Sunday, December 13th 2026, 15:00 in Moscow.
const QDateTime kNow = at(12, 13, 15, 0);

// Builds a finished connection: its end is the start plus the seconds, and all of its bytes are
// received with none sent. Money and balance are hundredths, so 1500 shows as 15,00 under the
// Russian locale.
ConnectionRecord record(qint64 id, const QDateTime &started, qint64 seconds, qint64 money,
                        qint64 balance, qint64 bytes)
{
    ConnectionRecord r;
    r.id = id;
    r.started = started;
    r.ended = started.addSecs(seconds);
    r.seconds = seconds;
    r.money = money;
    r.balance = balance;
    r.received = bytes;
    r.sent = 0;
    r.tariff = QStringLiteral("08:00 - 20:00   016,70");
    r.link = QStringLiteral("wwan0");
    r.connection = QStringLiteral("МТС Интернет");
    r.operatorName = QStringLiteral("MTS RUS");
    r.endedBy = QStringLiteral("disconnect");
    return r;
}

// Newest first: the counted connection of today, begun at 14:50 and last
// written at 14:59; one each of the four days before. Over the last 14 days:
// 70,00 and 1400 MB, 5,00 and 100 MB a day.
QList<ConnectionRecord> history()
{
    // 540 seconds from 14:50 gives the 0:09:00 length the tests expect. Clearing endedBy leaves
    // the newest row with no end reason, which marks it as the running row that readings may move.
    ConnectionRecord counted = record(5, at(12, 13, 14, 50), 540, 1000, 3000, 200'000'000);
    counted.endedBy.clear();
    return {
        counted,
        record(4, at(12, 12, 10, 0), 3600, 1500, 4000, 300'000'000),
        record(3, at(12, 11, 10, 0), 3600, 1500, 5500, 300'000'000),
        record(2, at(12, 10, 10, 0), 3600, 1500, 7000, 300'000'000),
        record(1, at(12, 9, 10, 0), 3600, 1500, 8500, 300'000'000),
    };
}

// Many finished connections, the oldest long ago: more than fill a page.
QList<ConnectionRecord> manyConnections(int count)
{
    // Two hours apart from at(1, 1, 0, 0), a minute and 10 hundredths each, with the balance
    // falling by one per row; 300 of them span 25 days.
    QList<ConnectionRecord> records;
    for (int i = 0; i < count; ++i)
        records.append(record(i + 1, at(1, 1, 0, 0).addSecs(qint64(i) * 7200), 60, 10,
                              100000 - i, 1000));
    return records;
}

QString cell(const QTreeView *list, int row, int column)
{
    // Reads a cell's display text straight from the model, so it checks the model's formatting,
    // not what is painted.
    return list->model()->index(row, column).data().toString();
}

Reading reading(bool onLine, qint64 elapsed, qint64 money, qint64 balance, const QDateTime &now)
{
    // A meter reading with only the fields the window follows set; the rest keep their defaults.
    Reading r;
    r.onLine = onLine;
    r.elapsed = elapsed;
    r.money = money;
    r.balance = balance;
    r.now = now;
    return r;
}

QRect twips(const QRect &pixels)
{
    // Converts position and size field by field into the twips that setPlace takes and placeLeft
    // gives.
    return QRect(Twips::fromPixels(pixels.x()), Twips::fromPixels(pixels.y()),
                 Twips::fromPixels(pixels.width()), Twips::fromPixels(pixels.height()));
}

} // namespace

class TestStatisticsWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensToFitALaptop();
    void shrinksOnEveryPage_data();
    void shrinksOnEveryPage();
    void listTakesTheExtraHeight();
    void overviewStacksWhenNarrow_data();
    void overviewStacksWhenNarrow();
    void refreshesNeverResizeIt_data();
    void refreshesNeverResizeIt();
    void storedPlaceAndPage_data();
    void storedPlaceAndPage();
    void closingTellsThePlace();
    void escapeCloses_data();
    void escapeCloses();
    void tabReachesEveryField_data();
    void tabReachesEveryField();
    void runningRowFollowsTheMeter();
    void followingWaitsForAConnectionAndTheWindow_data();
    void followingWaitsForAConnectionAndTheWindow();
    void forecastOnTheOverview_data();
    void forecastOnTheOverview();
    void forecastNeedsThreeDays();
    void datesInTheInterfaceLanguage();

private:
    FakeClock m_clock;
    std::unique_ptr<FrmStatistics> m_window;
};

void TestStatisticsWindow::init()
{
    // The Russian default locale gives the decimal commas and unit names in expectations such as
    // 11,01 and 206 МБ.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // The fake clock fixes today, so the day, month and fourteen-day figures are repeatable.
    m_clock.setLocalTime(kNow);
    // Each test gets a fresh window, already loaded with history() before it is shown.
    m_window = std::make_unique<FrmStatistics>(m_clock);
    m_window->setConnections(history());
}

void TestStatisticsWindow::cleanup()
{
    // Destroys the window so that no size, place or page carries into the next test.
    m_window.reset();
}

void TestStatisticsWindow::opensToFitALaptop()
{
    const QSize size = m_window->size();
    // The opening size fits within 1280x700, and the minimum of at most 640x480 leaves the user
    // room to shrink the window.
    QVERIFY(size.width() <= 1280 && size.height() <= 700);
    QVERIFY(m_window->minimumSize().width() <= 640);
    QVERIFY(m_window->minimumSize().height() <= 480);
    // Within the screen, whatever the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame(m_window->pos(), size);
    QVERIFY2(screen.contains(frame),
             qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                            .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                            .arg(screen.width()).arg(screen.height())));
    // With no stored place, the window opens on the Overview.
    QCOMPARE(m_window->currentPage(), QStringLiteral("PageOverview"));
}

void TestStatisticsWindow::shrinksOnEveryPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("Overview") << "PageOverview";
    QTest::newRow("Connections") << "PageConnections";
    QTest::newRow("Mobile") << "PageMobile";
    QTest::newRow("Applications") << "PageApplications";
}

// With everything shown a page can show: 640x480 holds, the rest scrolls.
void TestStatisticsWindow::shrinksOnEveryPage()
{
    QFETCH(QString, page);
    // Gives each page the most it can show: a roaming modem, a long counted choice and three
    // operator answers.
    Modems::Modem modem;
    modem.operatorName = QStringLiteral("MTS RUS");
    modem.registration = Modems::Registration::Roaming;
    m_window->setCountedModem(modem);
    m_window->setCountedChoices({QStringLiteral("Любое соединение с маршрутом по умолчанию")}, 0);
    UssdRecord answer;
    answer.answered = kNow;
    answer.reply = QStringLiteral("Баланс 123,45 р.");
    answer.amount = 12345;
    m_window->setOperatorAnswers({answer, answer, answer});
    m_window->showPage(page);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The window must accept exactly 640x480 after showing, so no page's content may raise the
    // minimum size above that.
    m_window->resize(640, 480);
    QCoreApplication::processEvents();
    QCOMPARE(m_window->size(), QSize(640, 480));
    // Showing and resizing never switch the page.
    QCOMPARE(m_window->currentPage(), page);
}

// The connections keep every pixel the window gains.
void TestStatisticsWindow::listTakesTheExtraHeight()
{
    // 300 rows are more than the list can show at any tested height, so added height is never left
    // empty.
    m_window->setConnections(manyConnections(300));
    m_window->showPage(QStringLiteral("PageConnections"));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTreeView *list = m_window->PageConnections->LstConnections;
    m_window->resize(800, 480);
    QCoreApplication::processEvents();
    const int small = list->height();
    m_window->resize(800, 780);
    QCoreApplication::processEvents();
    // 300 more pixels of window give the list exactly 300 more, so nothing else on the page grows.
    QCOMPARE(list->height(), small + 300);
    // At 1366x768 less a panel, well over ten rows.
    m_window->resize(1000, 680);
    QCoreApplication::processEvents();
    // The first row's height gives how many whole rows the viewport holds.
    const int rowHeight = list->visualRect(list->model()->index(0, 0)).height();
    QVERIFY(rowHeight > 0);
    // At 1000x680 the viewport must fit at least 20 rows; on failure the message gives the actual
    // count.
    QVERIFY2(list->viewport()->height() / rowHeight >= 20,
             qPrintable(QString::number(list->viewport()->height() / rowHeight)));
}

void TestStatisticsWindow::overviewStacksWhenNarrow_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("beside"); // the limits beside the totals, or below them
    QTest::newRow("wide") << 1000 << true;
    QTest::newRow("narrow") << 640 << false;
}

// Narrow, what the user sets goes under what was spent, and nothing needs
// scrolling sideways.
void TestStatisticsWindow::overviewStacksWhenNarrow()
{
    QFETCH(int, width);
    QFETCH(bool, beside);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Resizes to the other width first and then to the tested one, so the layout has to switch
    // into the tested arrangement, not merely start in it.
    for (int w : {width == 640 ? 1000 : 640, width}) {
        m_window->resize(w, 600);
        QCoreApplication::processEvents();
    }
    OverviewPage *page = m_window->PageOverview;
    // Both group corners are taken in page coordinates. Beside means the same top with the limits
    // to the right; stacked means neither holds.
    const QPoint totals = page->GrpTotals->mapTo(page, QPoint());
    const QPoint limits = page->GrpLimits->mapTo(page, QPoint());
    QCOMPARE(limits.y() == totals.y(), beside);
    QCOMPARE(limits.x() > totals.x(), beside);
    // The page is no wider than its parent, so nothing has to scroll sideways.
    QVERIFY(page->width() <= page->parentWidget()->width());
}

void TestStatisticsWindow::refreshesNeverResizeIt_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("refresh");
    const char *const pages[] = {"PageOverview", "PageConnections", "PageMobile",
                                 "PageApplications"};
    const char *const refreshes[] = {"a history of large amounts", "the other language",
                                     "a long counted choice", "a modem and answers",
                                     "a running connection", "programs and a failed service"};
    // Every page meets every refresh, 24 rows in all. The refresh is passed as an index into
    // refreshes for the switch below.
    for (const char *page : pages) {
        for (int i = 0; i < int(std::size(refreshes)); ++i)
            QTest::addRow("%s, %s", page, refreshes[i]) << QString::fromLatin1(page) << i;
    }
}

// Whatever a refresh brings, the window keeps the size the user gave it.
void TestStatisticsWindow::refreshesNeverResizeIt()
{
    QFETCH(QString, page);
    QFETCH(int, refresh);
    m_window->showPage(page);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The size set here, after the window is shown, is the one every refresh must leave untouched.
    m_window->resize(660, 500);
    QCoreApplication::processEvents();
    const QSize before = m_window->size();
    switch (refresh) {
    case 0: {
        QList<ConnectionRecord> large = history();
        for (ConnectionRecord &r : large) {
            // Eleven-digit amounts, a million hours and an 80-character name widen every figure in
            // the list and the totals.
            r.money = 99'999'999'999;
            r.balance = -99'999'999'999;
            r.seconds = qint64(999'999) * 3600;
            r.connection = QString(80, u'Ж');
        }
        m_window->setConnections(large);
        break;
    }
    case 1:
        // Switching the interface language rewrites every text in the window.
        m_window->setLanguage(false);
        break;
    case 2:
        // A single 120-character choice in the counted combo box.
        m_window->setCountedChoices({QString(120, u'W')}, 0);
        break;
    case 3: {
        Modems::Modem modem;
        // A 100-character operator name, and 100 answers of 300 characters each.
        modem.operatorName = QString(100, u'M');
        m_window->setCountedModem(modem);
        UssdRecord answer;
        answer.answered = kNow;
        answer.reply = QString(300, u'Б');
        m_window->setOperatorAnswers(QList<UssdRecord>(100, answer));
        break;
    }
    case 4:
        // Five seconds of a running connection, with eleven-digit amounts and a period byte total
        // of 2 to the 50th.
        for (int second = 0; second < 5; ++second) {
            m_clock.advance(1);
            m_window->follow(reading(true, 600 + second, 99'999'999'999, -99'999'999'999,
                                     m_clock.localNow()),
                             qint64(1) << 50);
        }
        break;
    case 5: {
        QList<AppUsageRecord> rows;
        for (int i = 0; i < 100; ++i) {
            AppUsageRecord row;
            row.appId = QString(60, u'a') + QString::number(i);
            row.program = QString(15, u'p');
            row.received = qint64(1) << 50;
            row.money = 99'999'999'999;
            rows.append(row);
        }
        // 100 rows with long program ids and huge figures, plus a failed status carrying a
        // 400-character message.
        m_window->followApps(rows, AppTrafficReply::Status::Failed, QString(400, u'Ж'));
        break;
    }
    }
    // Processes the layout requests the refresh posted before the size is checked.
    QCoreApplication::processEvents();
    QCOMPARE(m_window->size(), before);
}

void TestStatisticsWindow::storedPlaceAndPage_data()
{
    QTest::addColumn<QRect>("stored"); // in pixels
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("kept");
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Places are set relative to the primary screen's full geometry, so the rows hold whatever
    // that screen's size.
    QTest::newRow("on the screen") << QRect(screen.topLeft() + QPoint(30, 20), QSize(700, 500))
                                   << "PageConnections" << true;
    QTest::newRow("partly on the screen")
        << QRect(screen.right() - 100, screen.top() + 10, 700, 500) << "PageMobile" << true;
    // A monitor since removed.
    QTest::newRow("right of every screen")
        << QRect(screen.right() + 500, screen.top(), 700, 500) << "PageMobile" << false;
    QTest::newRow("above every screen")
        << QRect(screen.left(), screen.top() - 2000, 700, 500) << "PageOverview" << false;
    QTest::newRow("the Applications page")
        << QRect(screen.topLeft() + QPoint(30, 20), QSize(700, 500)) << "PageApplications"
        << true;
    // An unknown page name keeps the place but falls back to the Overview.
    QTest::newRow("a page no longer there")
        << QRect(screen.topLeft() + QPoint(30, 20), QSize(700, 500)) << "PageUsage" << true;
}

// The window opens where it was left, at its size and on its page; a place
// off every screen comes back on the screen, as the strip does.
void TestStatisticsWindow::storedPlaceAndPage()
{
    QFETCH(QRect, stored);
    QFETCH(QString, page);
    QFETCH(bool, kept);
    // The place is passed in twips, and the window turns it back into pixels.
    m_window->setPlace({twips(stored), page});
    const QSize size = m_window->size();
    // The round trip through twips may shift each value by a pixel either way.
    QVERIFY(qAbs(size.width() - stored.width()) <= 1 && qAbs(size.height() - stored.height()) <= 1);
    const QRect at(m_window->pos(), size);
    if (kept) {
        QVERIFY(qAbs(at.x() - stored.x()) <= 1 && qAbs(at.y() - stored.y()) <= 1);
    } else {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // A place off every screen only has to end up overlapping the available area, not at any
        // particular point.
        QVERIFY2(screen.intersects(at), qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
    }
    QCOMPARE(m_window->currentPage(),
             page == QStringLiteral("PageUsage") ? QStringLiteral("PageOverview") : page);
}

// Closing tells where the window stands and the page it shows, in twips,
// so that the next opening comes back there.
void TestStatisticsWindow::closingTellsThePlace()
{
    // The spy is attached first, so a signal from showing, resizing, moving or switching pages
    // would be caught.
    QSignalSpy left(m_window.get(), &FrmStatistics::placeLeft);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->resize(720, 540);
    m_window->move(40, 30);
    // Index 2 is the Mobile page, as the expected page name below confirms.
    m_window->Pages->setCurrentIndex(2);
    QVERIFY(left.isEmpty());
    // Clicking Close hides the window without destroying it, which is why m_window is still usable
    // afterwards.
    QTest::mouseClick(m_window->CmdClose, Qt::LeftButton);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(left.size(), 1);
    const auto place = left.at(0).at(0).value<StatisticsPlace>();
    QCOMPARE(place.page, QStringLiteral("PageMobile"));
    // The geometry is optional; closing a window that was shown fills it in.
    QVERIFY(place.geometry);
    // Compared in twips against the window's position after closing and the size set above.
    QCOMPARE(*place.geometry, twips(QRect(m_window->pos(), QSize(720, 540))));

    // A second window given that place must match size, position and page exactly.
    FrmStatistics again(m_clock);
    again.setPlace(place);
    QCOMPARE(again.size(), QSize(720, 540));
    QCOMPARE(again.pos(), m_window->pos());
    QCOMPARE(again.currentPage(), QStringLiteral("PageMobile"));
}

void TestStatisticsWindow::escapeCloses_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("focus"); // the widget holding the focus
    QTest::newRow("Overview, the warning field") << "PageOverview" << "TxtWarn";
    QTest::newRow("Overview, the period's day") << "PageOverview" << "SpnPeriodDay";
    QTest::newRow("Connections, the list") << "PageConnections" << "LstConnections";
    QTest::newRow("Mobile, the plan's button") << "PageMobile" << "CmdMobile";
    QTest::newRow("Applications, the list") << "PageApplications" << "LstApps";
    // An empty focus name means the tab bar itself holds the focus.
    QTest::newRow("the tabs") << "PageConnections" << "";
}

void TestStatisticsWindow::escapeCloses()
{
    QFETCH(QString, page);
    QFETCH(QString, focus);
    m_window->showPage(page);
    m_window->show();
    // Keys reach only an active window, hence the wait for activation rather than exposure.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QWidget *target = focus.isEmpty() ? static_cast<QWidget *>(m_window->Pages->tabBar())
                                      : m_window->findChild<QWidget *>(focus);
    QVERIFY(target);
    target->setFocus();
    // Focus changes arrive through events, so the check retries until it holds.
    QTRY_VERIFY(target->hasFocus());
    // Escape must close the window from an edit, spin box, list, button or the tab bar alike.
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY(!m_window->isVisible());
}

void TestStatisticsWindow::tabReachesEveryField_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("Overview") << "PageOverview"
                              << QStringList{"TxtWarn", "ChkHangUp", "SpnPeriodDay", "TxtDataWarn",
                                             "TxtDataLimit", "CboCounted", "OptDays", "CmdClose"};
    QTest::newRow("Connections") << "PageConnections"
                                 << QStringList{"LstConnections", "CmdExport", "CmdClose"};
    QTest::newRow("Mobile") << "PageMobile" << QStringList{"CmdMobile", "LstAnswers", "CmdClose"};
    QTest::newRow("Applications")
        << "PageApplications" << QStringList{"OptConnection", "LstApps", "CmdExport", "CmdClose"};
}

// From the tabs, Tab goes round every field and table of the page and the
// window's button, and back to the tabs.
void TestStatisticsWindow::tabReachesEveryField()
{
    QFETCH(QString, page);
    QFETCH(QStringList, fields);
    // A counted choice and an operator answer give the combo box and the answers list content
    // while Tab walks through them.
    m_window->setCountedChoices({QStringLiteral("ppp0")}, 0);
    UssdRecord answer;
    answer.answered = kNow;
    m_window->setOperatorAnswers({answer});
    m_window->showPage(page);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTabBar *tabs = m_window->Pages->tabBar();
    tabs->setFocus();
    QTRY_VERIFY(tabs->hasFocus());
    QStringList reached;
    // At most 40 presses, so a focus chain that never returns to the tabs fails at the comparison
    // below instead of looping forever.
    for (int press = 0; press < 40; ++press) {
        // Each Tab goes to whichever widget holds the focus at that moment, walking the chain as a
        // user would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        if (now == tabs)
            break;
        QVERIFY(now);
        reached << now->objectName();
    }
    // The walk must end back on the tabs.
    QCOMPARE(QApplication::focusWidget(), tabs);
    // Extra stops are allowed, but each listed field must have been reached.
    for (const QString &field : fields)
        QVERIFY2(reached.contains(field), qPrintable(field + QStringLiteral(" not in ") + reached.join(u',')));
    // Tabbing through the fields leaves the page unchanged.
    QCOMPARE(m_window->currentPage(), page);
}

// Each second the meter's reading moves the counted connection's row and
// the totals, between the history's checkpoints; the history's next read
// takes over.
void TestStatisticsWindow::runningRowFollowsTheMeter()
{
    m_window->showPage(QStringLiteral("PageConnections"));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTreeView *list = m_window->PageConnections->LstConnections;
    OverviewPage *overview = m_window->PageOverview;
    // Before any reading, the row and today's total show the history's 540 seconds.
    QCOMPARE(cell(list, 0, ConnectionListModel::LengthColumn), QStringLiteral("0:09:00"));
    QCOMPARE(overview->LblTodayTime->text(), QStringLiteral("0:09:00"));
    // The period so far: 1400 MB, of which the counted connection's 200.
    const qint64 period = 1'400'000'000;
    // Each pass moves the clock a second. The elapsed time of 601 shows as 0:10:01, money 1101 as
    // 11,01 and balance 2899 as 28,99.
    for (int second = 1; second <= 3; ++second) {
        m_clock.advance(1);
        // 100 kB a second since the checkpoint at 540 seconds.
        m_window->follow(reading(true, 600 + second, 1100 + second, 2900 - second,
                                 m_clock.localNow()),
                         period + (60 + second) * 100'000);
        const QString length = QStringLiteral("0:10:0%1").arg(second);
        QCOMPARE(cell(list, 0, ConnectionListModel::LengthColumn), length);
        QCOMPARE(cell(list, 0, ConnectionListModel::MoneyColumn),
                 QStringLiteral("11,0%1").arg(second));
        QCOMPARE(cell(list, 0, ConnectionListModel::BalanceColumn),
                 QStringLiteral("28,9%1").arg(10 - second));
        QCOMPARE(cell(list, 0, ConnectionListModel::DataColumn),
                 QStringLiteral("206 МБ"));
        QCOMPARE(overview->LblTodayTime->text(), length);
        QCOMPARE(overview->LblTodayMoney->text(), QStringLiteral("11,0%1").arg(second));
        // The month adds the four finished hours and 60,00: 4:10:01 and 71,01 after the first
        // second.
        QCOMPARE(overview->LblMonthTime->text(), QStringLiteral("4:10:0%1").arg(second));
        QCOMPARE(overview->LblMonthMoney->text(), QStringLiteral("71,0%1").arg(second));
        // The rows before it stay as the history has them.
        QCOMPARE(cell(list, 1, ConnectionListModel::LengthColumn), QStringLiteral("1:00:00"));
    }
    // The history's next checkpoint: its own figures again.
    m_window->setConnections(history());
    // The reading's figures are dropped, not kept on top of the history.
    QCOMPARE(cell(list, 0, ConnectionListModel::LengthColumn), QStringLiteral("0:09:00"));
    QCOMPARE(overview->LblTodayTime->text(), QStringLiteral("0:09:00"));
}

void TestStatisticsWindow::followingWaitsForAConnectionAndTheWindow_data()
{
    QTest::addColumn<bool>("onLine");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("running"); // the history's newest row has no end
    // Each row takes away just one of the three conditions that following needs.
    QTest::newRow("off line") << false << true << true;
    QTest::newRow("the window hidden") << true << false << true;
    QTest::newRow("the newest row ended") << true << true << false;
}

// Nothing moves the rows the history wrote while nothing is counted, nor
// costs anything while nobody looks.
void TestStatisticsWindow::followingWaitsForAConnectionAndTheWindow()
{
    QFETCH(bool, onLine);
    QFETCH(bool, shown);
    QFETCH(bool, running);
    QList<ConnectionRecord> records = history();
    if (!running)
        records.first().endedBy = QStringLiteral("disconnect");
    m_window->setConnections(records);
    m_window->showPage(QStringLiteral("PageConnections"));
    if (shown) {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // Followed, this reading would change every figure checked below: 700 seconds, 20,00 and a 2
    // GB period.
    m_window->follow(reading(onLine, 700, 2000, 2000, kNow.addSecs(100)), 2'000'000'000);
    QTreeView *list = m_window->PageConnections->LstConnections;
    QCOMPARE(cell(list, 0, ConnectionListModel::LengthColumn), QStringLiteral("0:09:00"));
    QCOMPARE(m_window->PageOverview->LblTodayTime->text(), QStringLiteral("0:09:00"));
    // The month's 1400 MB stays too, shown as 1,40 ГБ.
    QCOMPARE(m_window->PageOverview->LblMonthData->text(), QStringLiteral("1,40 ГБ"));
}

void TestStatisticsWindow::forecastOnTheOverview_data()
{
    QTest::addColumn<bool>("russian");
    QTest::addColumn<qint64>("balance");
    QTest::addColumn<std::optional<qint64>>("allowanceMB");
    QTest::addColumn<std::optional<qint64>>("limitMB");
    QTest::addColumn<QString>("balanceOut");
    QTest::addColumn<QString>("allowanceOut"); // empty: the row hidden
    QTest::addColumn<QString>("limitOut");
    using O = std::optional<qint64>;
    // 5,00 and 100 MB a day; 1400 MB of the period used.
    QTest::newRow("Russian") << true << qint64(5000) << O(2000) << O(1700) << "23 декабря"
                             << "19 декабря" << "16 декабря";
    // The same figures, with English month names.
    QTest::newRow("English") << false << qint64(5000) << O(2000) << O(1700) << "December 23"
                             << "December 19" << "December 16";
    // 200,00 lasts forty days at 5,00 a day, and the label shows a phrase in place of a date. With
    // no allowance or limit set, their rows are hidden.
    QTest::newRow("nothing set, a balance for a month")
        << true << qint64(20000) << O() << O() << "не при таком темпе" << "" << "";
    // A negative balance, an allowance of 1000 MB below the 1400 used, and a limit equal to the
    // amount used all read already.
    QTest::newRow("all of it used, English")
        << false << qint64(-100) << O(1000) << O(1400) << "already" << "already" << "already";
    // 3,00 is under one day's 5,00, and the 50 MB left is under a day's 100 MB, so both run out
    // today. With no limit set, that row is hidden.
    QTest::newRow("today") << true << qint64(300) << O(1450) << O() << "сегодня" << "сегодня"
                           << "";
}

void TestStatisticsWindow::forecastOnTheOverview()
{
    QFETCH(bool, russian);
    QFETCH(qint64, balance);
    QFETCH(std::optional<qint64>, allowanceMB);
    QFETCH(std::optional<qint64>, limitMB);
    QFETCH(QString, balanceOut);
    QFETCH(QString, allowanceOut);
    QFETCH(QString, limitOut);
    QList<ConnectionRecord> records = history();
    // The newest row is closed, so no running connection moves the fourteen-day figures.
    records.first().endedBy = QStringLiteral("disconnect");
    m_window->setConnections(records);
    MobilePlan plan;
    plan.allowanceMB = allowanceMB;
    m_window->setMobilePlan(plan);
    m_window->setDataLimits(1, std::nullopt, limitMB);
    m_window->setLanguage(russian);
    // An offline reading that supplies the balance and the period's 1400 MB used.
    m_window->follow(reading(false, 0, 0, balance, kNow), 1'400'000'000);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    OverviewPage *page = m_window->PageOverview;
    // History on five of the last 14 days is enough for the forecast to show, so its note stays
    // hidden.
    QVERIFY(page->GrpForecast->isVisible());
    QVERIFY(!page->LblForecastNote->isVisible());
    const std::pair<QLabel *, QString> rows[] = {{page->LblBalanceOutDate, balanceOut},
                                                 {page->LblAllowanceOutDate, allowanceOut},
                                                 {page->LblLimitOutDate, limitOut}};
    for (const auto &[label, expected] : rows) {
        // An empty expectation means the row must be hidden.
        QCOMPARE(label->isVisible(), !expected.isEmpty());
        if (!expected.isEmpty())
            QCOMPARE(label->text(), expected);
    }
}

// Until three days of the last 14 have connections, a note says when the
// forecast comes; until a balance is known, nothing is said of it.
void TestStatisticsWindow::forecastNeedsThreeDays()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Before any balance is known, neither the note nor the balance date shows, since the five
    // days of history already suffice.
    QVERIFY(!m_window->PageOverview->LblForecastNote->isVisible());
    QVERIFY(!m_window->PageOverview->LblBalanceOutDate->isVisible());
    // Setting the balance alone fills in the date: 50,00 at 5,00 a day lasts ten days.
    m_window->setBalance(5000);
    QCOMPARE(m_window->PageOverview->LblBalanceOutDate->text(), QStringLiteral("23 декабря"));
    m_window->hide();

    // The two newest connections cover only two of the last 14 days, under the three needed.
    m_window->setConnections(history().mid(0, 2));
    // An offline reading with a known balance and no period bytes.
    m_window->follow(reading(false, 0, 0, 5000, kNow), 0);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    OverviewPage *page = m_window->PageOverview;
    QVERIFY(page->LblForecastNote->isVisible());
    // With too few days, the note stands in for the date even though the balance is known.
    QVERIFY(!page->LblBalanceOutDate->isVisible());
    // A third day is enough, and setting the connections alone swaps the note back for the date.
    m_window->setConnections(history().mid(0, 3));
    QVERIFY(!page->LblForecastNote->isVisible());
    QVERIFY(page->LblBalanceOutDate->isVisible());
}

// Dates and month names in the interface's language even where the system
// speaks the other; amounts with the system's separators.
void TestStatisticsWindow::datesInTheInterfaceLanguage()
{
    // The system locale is now English while the interface stays Russian.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_window->setLanguage(true);
    QTreeView *list = m_window->PageConnections->LstConnections;
    // Row 1 is the newest finished connection. Its start follows the interface's Russian date
    // form, while 15.00 takes the system's decimal point.
    QCOMPARE(cell(list, 1, ConnectionListModel::StartColumn), QStringLiteral("12.12.2026 10:00"));
    QCOMPARE(cell(list, 1, ConnectionListModel::MoneyColumn), QStringLiteral("15.00"));
    // Switching the chart to months makes the last bar the current month, labelled in the
    // interface language.
    m_window->PageOverview->OptMonths->click();
    QCOMPARE(m_window->PageOverview->Chart->bars().last().label, QStringLiteral("дек."));

    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // The reverse case: a Russian system with an English interface gives the English date form but
    // the comma in 15,00.
    m_window->setLanguage(false);
    QCOMPARE(cell(list, 1, ConnectionListModel::StartColumn), QStringLiteral("12/12/26 10:00 AM"));
    QCOMPARE(cell(list, 1, ConnectionListModel::MoneyColumn), QStringLiteral("15,00"));
    QCOMPARE(m_window->PageOverview->Chart->bars().last().label, QStringLiteral("Dec"));
}

// QTEST_MAIN creates a full QApplication, which the widgets need.
QTEST_MAIN(TestStatisticsWindow)
#include "TestStatisticsWindow.moc"
