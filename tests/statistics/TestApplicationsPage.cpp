// The Applications page of the statistics window: the order of the rows,
// the programs under their application, the names from desktop entries, the
// three ranges read from a history, the counted connection's live rows in
// place of its stored ones, what the page says when the counting service
// does not answer, both languages, the CSV export, and the window's side:
// whether the page is shown, its place and the smallest window.
#include "meter/Reading.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "statistics/ApplicationsPage.h"
#include "statistics/FrmStatistics.h"
#include "statistics/OverviewPage.h"
#include "../support/AppUsageHistory.h"
#include "../support/FakeClock.h"
#include "../support/FakeDesktopEntries.h"
#include "../support/TestFiles.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using Range = ApplicationsPage::Range;
using Status = AppTrafficReply::Status;

// Both types are data columns, so QtTest must know them as metatypes to store and fetch them.
Q_DECLARE_METATYPE(QList<AppUsageRecord>)
Q_DECLARE_METATYPE(Range)

namespace {

// Every time in these tests is made here, in one fixed year and at a fixed offset three hours
// ahead of UTC rather than in the machine's zone.
QDateTime at(int month, int day, int hour, int minute)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::OffsetFromUTC, 3 * 3600);
}

// Sunday, December 13th 2026, 15:00 in Moscow.
const QDateTime kNow = at(12, 13, 15, 0);

// One row of a connection's usage. sent stays 0 unless given, so a row's total in the sums below
// is its received bytes; money is in hundredths, as languages shows with 12345 read as 123,45.
AppUsageRecord row(const QString &appId, const QString &program, qint64 received, qint64 money,
                   const QString &displayName = QString(), qint64 sent = 0)
{
    AppUsageRecord r;
    r.appId = appId;
    r.program = program;
    r.received = received;
    r.sent = sent;
    r.money = money;
    r.displayName = displayName;
    return r;
}

// The rest of the link: AppUsageRecord::kOther with no program; the sums show its id as other and
// the tree its translated name.
AppUsageRecord other(qint64 received, qint64 money)
{
    return row(AppUsageRecord::kOther, QString(), received, money);
}

// Each connection lasts 600 seconds and has no bytes of its own: only its application rows count.
// ended false leaves endedBy empty, the still-counted connection whose stored rows live ones stand
// in for.
ConnectionRecord connection(qint64 id, const QDateTime &started, const QList<AppUsageRecord> &apps,
                            bool ended = true)
{
    ConnectionRecord r;
    r.id = id;
    r.started = started;
    r.ended = started.addSecs(600);
    r.seconds = 600;
    r.received = 0;
    r.sent = 0;
    r.endedBy = ended ? QStringLiteral("disconnect") : QString();
    r.apps = apps;
    return r;
}

// The tree as lines: an application's name, its programs' indented.
QStringList tree(const QTreeWidget *list)
{
    QStringList lines;
    // Reads the widget itself, so what is checked is what the user sees, in its order.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = list->topLevelItem(i);
        lines << item->text(ApplicationsPage::NameColumn);
        for (int c = 0; c < item->childCount(); ++c)
            lines << QStringLiteral("  ") + item->child(c)->text(ApplicationsPage::NameColumn);
    }
    return lines;
}

// What the page sums for each application: "id:bytes:money", in its order.
QStringList sums(const ApplicationsPage *page)
{
    QStringList lines;
    // Reads the page's model rather than the widget, so the figures are checked unformatted.
    for (const AppUsageTable::Application &app : page->applications())
        lines << QStringLiteral("%1:%2:%3").arg(app.appId).arg(app.total()).arg(app.money);
    return lines;
}

// Five connections over two billing periods, as the ranges test reads them.
QList<ConnectionRecord> history()
{
    // Worked for 15:00 on day 13: connection 5 is the latest; today holds 4 and 5, a with 8000 and
    // b with 16000; a period from day 10 adds 2 and 3, a with 2000+4000+8000=14000 and b with
    // 500+16000=16500. Connection 1 lies in the month before.
    const QString a = QStringLiteral("firefox-esr");
    const QString b = QStringLiteral("org.telegram.desktop");
    return {
        connection(1, at(11, 9, 10, 0), {row(a, "firefox-esr", 1000, 10)}),
        connection(2, at(12, 10, 0, 10), {row(a, "firefox-esr", 2000, 20),
                                          row(b, "Telegram", 500, 5)}),
        // Yesterday, until after midnight: it counts on the day it began.
        connection(3, at(12, 12, 23, 50), {row(a, "firefox-esr", 4000, 40)}),
        connection(4, at(12, 13, 9, 0), {row(a, "firefox-esr", 8000, 80), other(100, 1)}),
        connection(5, at(12, 13, 14, 0), {row(b, "Telegram", 16000, 160)}),
    };
}

} // namespace

class TestApplicationsPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void order_data();
    void order();
    void programsUnderTheirApplication_data();
    void programsUnderTheirApplication();
    void names_data();
    void names();
    void iconsFromEntries();
    void ranges_data();
    void ranges();
    void liveRowsReplaceStoredOnes_data();
    void liveRowsReplaceStoredOnes();
    void historyIsReadOnlyWhenItChanges();
    void todayMovesAtMidnight();
    void refreshKeepsFoldsAndTheCurrentRow();
    void statusNote_data();
    void statusNote();
    void languages();
    void exportCsv_data();
    void exportCsv();
    void shownOnlyOnItsPage_data();
    void shownOnlyOnItsPage();
    void windowHandsItsPartsToThePage();
    void countedRowsGoWithTheConnection_data();
    void countedRowsGoWithTheConnection();
    void fitsTheSmallestWindow();
    void screenshots();

private:
    // The page showing one connection's rows.
    void showConnection(const QList<AppUsageRecord> &rows);

    // The clock FrmStatistics reads; init sets it to kNow and tests move it on to let time pass.
    FakeClock m_clock;
    // A new page for every test, so the language, range and entries one test sets do not carry
    // over.
    std::unique_ptr<ApplicationsPage> m_page;
    // The page keeps only a pointer to the history, so cleanup deletes the page before the history
    // it points to.
    std::unique_ptr<AppUsageHistory> m_history;
    // Reset in init; a test hands it to the page or window only when it wants names and icons from
    // entries.
    FakeDesktopEntries m_entries;
};

void TestApplicationsPage::init()
{
    // Russian is the default locale, under which numbers are written with the decimal comma the
    // expected texts hold.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // The fakes keep what was asked and shown across tests, so both records are cleared; a
    // standing OK lets any message box return at once instead of waiting for a click.
    FileDialog::clearAsked();
    MessageBox::clearShown();
    MessageBox::setStandingAnswer(QMessageBox::Ok);
    m_clock.setLocalTime(kNow);
    m_page = std::make_unique<ApplicationsPage>();
    m_entries = FakeDesktopEntries();
}

void TestApplicationsPage::cleanup()
{
    m_page.reset();
    m_history.reset();
    // The standing answer is taken away so it holds only within these tests.
    MessageBox::setStandingAnswer(std::nullopt);
}

void TestApplicationsPage::showConnection(const QList<AppUsageRecord> &rows)
{
    // One finished connection at 9:00 on kNow's day, so the latest connection and today both hold
    // exactly these rows.
    m_history = std::make_unique<AppUsageHistory>(QList<ConnectionRecord>{connection(1, at(12, 13, 9, 0), rows)});
    m_page->setHistory(m_history.get(), kNow);
}

// Applications go by money, most first, then by bytes, then by id; the rest of the link comes last
// whatever it spent. In the fourth row a's two programs sum to 120 and outrank b's 100, though
// each alone spends less.
void TestApplicationsPage::order_data()
{
    QTest::addColumn<QList<AppUsageRecord>>("rows");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("the most money first")
        << QList<AppUsageRecord>{row("a", "a", 10, 100), row("b", "b", 1, 300), row("c", "c", 5, 200)}
        << QStringList{"b", "c", "a"};
    QTest::newRow("equal money: the most bytes first")
        << QList<AppUsageRecord>{row("a", "a", 10, 100), row("c", "c", 50, 100), row("d", "d", 1000, 0)}
        << QStringList{"c", "a", "d"};
    QTest::newRow("the rest of the link last, though it spent most")
        << QList<AppUsageRecord>{other(5000, 500), row("a", "a", 10, 1), row("b", "b", 1, 0)}
        << QStringList{"a", "b", "Другие программы и пользователи"};
    QTest::newRow("an application's programs summed before it is placed")
        << QList<AppUsageRecord>{row("a", "x", 10, 60), row("a", "y", 10, 60), row("b", "b", 1, 100)}
        << QStringList{"a", "  x", "  y", "b"};
    QTest::newRow("all equal: by id") << QList<AppUsageRecord>{row("b", "b", 1, 1), row("a", "a", 1, 1)}
                                      << QStringList{"a", "b"};
}

void TestApplicationsPage::order()
{
    QFETCH(QList<AppUsageRecord>, rows);
    QFETCH(QStringList, expected);
    showConnection(rows);
    QCOMPARE(tree(m_page->LstApps), expected);
}

// Within an application programs go by money too: 5 before 1. A lone program is not shown under
// its application unless the id is a shared scope, which here covers a .scope and a .service id.
// In the last row the scope's 2 outranks the terminal's 1+0, and the same program appears under
// both.
void TestApplicationsPage::programsUnderTheirApplication_data()
{
    QTest::addColumn<QList<AppUsageRecord>>("rows");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("two programs, the costlier first")
        << QList<AppUsageRecord>{row("org.gnome.Terminal", "bash", 10, 1),
                                 row("org.gnome.Terminal", "curl", 30, 5)}
        << QStringList{"org.gnome.Terminal", "  curl", "  bash"};
    QTest::newRow("one program: no row under it")
        << QList<AppUsageRecord>{row("firefox-esr", "firefox-esr", 10, 1)}
        << QStringList{"firefox-esr"};
    QTest::newRow("a shared scope names even its one program")
        << QList<AppUsageRecord>{row("session-2.scope", "wget", 10, 1)}
        << QStringList{"session-2.scope", "  wget"};
    QTest::newRow("a service is a shared scope")
        << QList<AppUsageRecord>{row("user@1000.service", "pipewire", 10, 1)}
        << QStringList{"user@1000.service", "  pipewire"};
    QTest::newRow("the rest of the link has no programs")
        << QList<AppUsageRecord>{other(10, 1)} << QStringList{"Другие программы и пользователи"};
    QTest::newRow("the same program in two applications stays apart")
        << QList<AppUsageRecord>{row("session-2.scope", "curl", 10, 2),
                                 row("org.gnome.Terminal", "curl", 30, 1),
                                 row("org.gnome.Terminal", "bash", 30, 0)}
        << QStringList{"session-2.scope", "  curl", "org.gnome.Terminal", "  curl", "  bash"};
}

void TestApplicationsPage::programsUnderTheirApplication()
{
    QFETCH(QList<AppUsageRecord>, rows);
    QFETCH(QStringList, expected);
    showConnection(rows);
    QCOMPARE(tree(m_page->LstApps), expected);
    // Each application's figures are its programs' together.
    for (int i = 0; i < m_page->LstApps->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_page->LstApps->topLevelItem(i);
        // Applications that have programs under them start unfolded.
        QVERIFY(item->isExpanded() || item->childCount() == 0);
    }
    const AppUsageTable::Application &first = m_page->applications().constFirst();
    qint64 money = 0;
    for (const AppUsageRecord &program : first.programs)
        money += program.money;
    QCOMPARE(first.money, money);
}

// The name is the entry's name in the page's language, then a display name stored in any of the
// application's rows, then the id. Shared scopes and the rest of the link are never looked up, and
// with no entries nothing is looked up and the stored name is used.
void TestApplicationsPage::names_data()
{
    QTest::addColumn<bool>("entries"); // the page has desktop entries
    QTest::addColumn<bool>("russian");
    QTest::addColumn<QList<AppUsageRecord>>("rows");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("asked"); // the ids looked up

    const QList<AppUsageRecord> firefox{row("firefox-esr", "firefox-esr", 10, 3, "Firefox (как был)")};
    QTest::newRow("the entry's Russian name")
        << true << true << firefox << QStringList{"Файрфокс"} << QStringList{"firefox-esr"};
    QTest::newRow("the entry's English name")
        << true << false << firefox << QStringList{"Firefox ESR"} << QStringList{"firefox-esr"};
    QTest::newRow("an entry without a name: the stored one")
        << true << true << QList<AppUsageRecord>{row("nameless", "n", 10, 3, "Stored")}
        << QStringList{"Stored"} << QStringList{"nameless"};
    QTest::newRow("no entry: the stored name")
        << true << true << QList<AppUsageRecord>{row("gone.app", "g", 10, 3, "Ушедшая")}
        << QStringList{"Ушедшая"} << QStringList{"gone.app"};
    QTest::newRow("the stored name of any of its rows")
        << true << true
        << QList<AppUsageRecord>{row("gone.app", "g", 10, 3), row("gone.app", "h", 10, 3, "Ушедшая")}
        << QStringList{"Ушедшая", "  g", "  h"} << QStringList{"gone.app"};
    QTest::newRow("no entry, no stored name: the id")
        << true << true << QList<AppUsageRecord>{row("gone.app", "g", 10, 3)}
        << QStringList{"gone.app"} << QStringList{"gone.app"};
    QTest::newRow("no entries at all")
        << false << true << (firefox + QList<AppUsageRecord>{row("gone.app", "g", 10, 1)})
        << QStringList{"Firefox (как был)", "gone.app"} << QStringList();
    QTest::newRow("a shared scope and the rest are not looked up")
        << true << false
        << QList<AppUsageRecord>{row("session-2.scope", "wget", 10, 3), other(1, 0)}
        << QStringList{"session-2.scope", "  wget", "Other programs and users"} << QStringList();
}

void TestApplicationsPage::names()
{
    QFETCH(bool, entries);
    QFETCH(bool, russian);
    QFETCH(QList<AppUsageRecord>, rows);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, asked);
    // Both entries are added in every row but handed to the page only when the row asks for
    // entries; nameless has an entry whose names are both empty.
    m_entries.add(QStringLiteral("firefox-esr"), QStringLiteral("Файрфокс"),
                  QStringLiteral("Firefox ESR"));
    m_entries.add(QStringLiteral("nameless"), QString(), QString());
    if (entries)
        m_page->setDesktopEntries(&m_entries);
    m_page->setLanguage(russian);
    showConnection(rows);
    QCOMPARE(tree(m_page->LstApps), expected);
    // Each id is compared once, so the check does not rest on how often the page looks an id up.
    m_entries.asked.removeDuplicates();
    QCOMPARE(m_entries.asked, asked);
}

// An entry's icon, by a path or by the theme's name, stands before its name;
// an application without one gets the theme's icon of a program.
void TestApplicationsPage::iconsFromEntries()
{
    // The package's 32-pixel icon, found from the test data folder; its absolute path goes into
    // the entry as the icon.
    const QString png =
        QDir::cleanPath(QStringLiteral(KALVINE_TEST_DATA "/../../../resources/kalvine-32.png"));
    QVERIFY(QFile::exists(png));
    m_entries.add(QStringLiteral("kalvine"), QStringLiteral("Калвин"), QStringLiteral("Kalvine"),
                  QFileInfo(png).absoluteFilePath());
    m_entries.add(QStringLiteral("plain"), QStringLiteral("Простая"), QStringLiteral("Plain"));
    m_page->setDesktopEntries(&m_entries);
    showConnection({row("kalvine", "kalvine", 10, 2), row("plain", "plain", 10, 1)});
    QCOMPARE(tree(m_page->LstApps), (QStringList{"Калвин", "Простая"}));
    const QIcon own = m_page->LstApps->topLevelItem(0)->icon(0);
    QVERIFY(!own.isNull());
    // An icon given by path is compared, as a 32-pixel image, with the same file loaded directly.
    QCOMPARE(own.pixmap(32).toImage(), QIcon(png).pixmap(32).toImage());
    // The theme's icon of a program stands in for a missing one.
    const QImage standIn = m_page->LstApps->topLevelItem(1)->icon(0).pixmap(32).toImage();
    QCOMPARE(standIn,
             QIcon::fromTheme(QStringLiteral("application-x-executable")).pixmap(32).toImage());
    QVERIFY(standIn != own.pixmap(32).toImage());
}

// The latest connection is number 5 alone. Day 12 starts the period with connection 3, which began
// before midnight and counts in full: a with 4000+8000=12000. Day 9 begins this month, after
// connection 1, and day 20 began last month, also after it, so both sum like day 10.
void TestApplicationsPage::ranges_data()
{
    QTest::addColumn<Range>("range");
    QTest::addColumn<int>("periodDay");
    QTest::addColumn<QStringList>("expected");
    const QString other = QStringLiteral("other:100:1");
    QTest::newRow("the latest connection") << Range::Connection << 10
                                           << QStringList{"org.telegram.desktop:16000:160"};
    QTest::newRow("today")
        << Range::Today << 10
        << QStringList{"org.telegram.desktop:16000:160", "firefox-esr:8000:80", other};
    QTest::newRow("the period from its first day")
        << Range::Period << 10
        << QStringList{"org.telegram.desktop:16500:165", "firefox-esr:14000:140", other};
    QTest::newRow("the period from yesterday")
        << Range::Period << 12
        << QStringList{"org.telegram.desktop:16000:160", "firefox-esr:12000:120", other};
    QTest::newRow("the period from today")
        << Range::Period << 13
        << QStringList{"org.telegram.desktop:16000:160", "firefox-esr:8000:80", other};
    QTest::newRow("the period of the last month's day")
        << Range::Period << 9
        << QStringList{"org.telegram.desktop:16500:165", "firefox-esr:14000:140", other};
    QTest::newRow("a period that began last month")
        << Range::Period << 20
        << QStringList{"org.telegram.desktop:16500:165", "firefox-esr:14000:140", other};
}

void TestApplicationsPage::ranges()
{
    QFETCH(Range, range);
    QFETCH(int, periodDay);
    QFETCH(QStringList, expected);
    m_history = std::make_unique<AppUsageHistory>(history());
    m_page->setHistory(m_history.get(), kNow);
    // The period day is set before the range, and the sums must follow both.
    m_page->setPeriodDay(periodDay);
    m_page->setRange(range);
    QCOMPARE(m_page->range(), range);
    QCOMPARE(sums(m_page.get()), expected);
    // The same by the user's click from another range.
    m_page->setRange(range == Range::Today ? Range::Period : Range::Today);
    (range == Range::Connection ? m_page->OptConnection
     : range == Range::Today    ? m_page->OptToday
                                : m_page->OptPeriod)
        ->click();
    QCOMPARE(sums(m_page.get()), expected);
}

// runningStarted is when the counted connection began; its stored rows hold 1000 and 500 bytes,
// the live ones 3000, 600 and 100. With the period from day 1, counting gives the finished 8000
// plus the live 3000, 11000; not counting gives 8000 plus the stored 1000, 9000. Live rows belong
// to the day and period their connection began in, so yesterday's adds nothing to today and one
// from before the period adds nothing to it.
void TestApplicationsPage::liveRowsReplaceStoredOnes_data()
{
    QTest::addColumn<QDateTime>("runningStarted"); // its stored row; none when null
    QTest::addColumn<Range>("range");
    QTest::addColumn<bool>("counting"); // the meter hands live rows
    QTest::addColumn<QStringList>("expected");
    const QDateTime noon = at(12, 13, 14, 0);
    const QList<QString> live{"firefox-esr:3000:30", "vlc:600:6", "mpv:100:1"};
    QTest::newRow("the connection, counted") << noon << Range::Connection << true << live;
    QTest::newRow("the connection, before the service answers")
        << noon << Range::Connection << false
        << QStringList{"firefox-esr:1000:10", "vlc:500:5"};
    QTest::newRow("the connection, not yet in the history")
        << QDateTime() << Range::Connection << true << live;
    QTest::newRow("today, counted") << noon << Range::Today << true << live;
    QTest::newRow("today, as stored while not counting")
        << noon << Range::Today << false << QStringList{"firefox-esr:1000:10", "vlc:500:5"};
    QTest::newRow("the period, counted")
        << noon << Range::Period << true
        << QStringList{"firefox-esr:11000:110", "vlc:600:6", "mpv:100:1"};
    QTest::newRow("the period, as stored while not counting")
        << noon << Range::Period << false << QStringList{"firefox-esr:9000:90", "vlc:500:5"};
    QTest::newRow("the period, the counted connection not yet in the history")
        << QDateTime() << Range::Period << true
        << QStringList{"firefox-esr:11000:110", "vlc:600:6", "mpv:100:1"};
    QTest::newRow("today, the counted connection not yet in the history")
        << QDateTime() << Range::Today << true << live;
    QTest::newRow("today, the counted connection began yesterday")
        << at(12, 12, 22, 0) << Range::Today << true << QStringList();
    QTest::newRow("the period, the counted connection began yesterday")
        << at(12, 12, 22, 0) << Range::Period << true
        << QStringList{"firefox-esr:11000:110", "vlc:600:6", "mpv:100:1"};
    QTest::newRow("the period, the counted connection began before it")
        << at(11, 30, 22, 0) << Range::Period << true << QStringList();
}

// Between the history's checkpoints the meter hands the counted
// connection's rows each second; they stand in for what the history last
// stored of it.
void TestApplicationsPage::liveRowsReplaceStoredOnes()
{
    QFETCH(QDateTime, runningStarted);
    QFETCH(Range, range);
    QFETCH(bool, counting);
    QFETCH(QStringList, expected);
    // A connection finished before it, in this period unless the counted
    // one began before the period.
    const QDateTime finished = runningStarted.isValid() && runningStarted < at(12, 1, 0, 0)
                                   ? at(11, 29, 9, 0)
                                   : at(12, 10, 9, 0);
    QList<ConnectionRecord> records{
        connection(4, finished, {row("firefox-esr", "firefox-esr", 8000, 80)})};
    if (runningStarted.isValid())
        records << connection(6, runningStarted,
                              {row("firefox-esr", "firefox-esr", 1000, 10), row("vlc", "vlc", 500, 5)},
                              false);
    m_history = std::make_unique<AppUsageHistory>(records);
    m_page->setHistory(m_history.get(), kNow);
    // The period runs from the first of the month, so day 10 lies in it and a connection late in
    // the month before does not.
    m_page->setPeriodDay(1);
    m_page->setRange(range);
    const QList<AppUsageRecord> live{row("firefox-esr", "firefox-esr", 3000, 30),
                                     row("vlc", "vlc", 600, 6), row("mpv", "mpv", 100, 1)};
    // An empty list with Status::Counted stands for a meter that has handed no rows yet.
    m_page->followApps(counting ? live : QList<AppUsageRecord>(), Status::Counted, QString(), kNow);
    QCOMPARE(sums(m_page.get()), expected);
    // Off line the history's rows stand again, as on a page that never
    // followed the meter.
    m_page->followApps({}, Status::Counted, QString(), kNow);
    // A page set up the same way but never following the meter gives the stored figures to compare
    // with.
    ApplicationsPage unfollowed;
    unfollowed.setHistory(m_history.get(), kNow);
    unfollowed.setPeriodDay(1);
    unfollowed.setRange(range);
    QCOMPARE(sums(m_page.get()), sums(&unfollowed));
}

// The meter's every second costs no read of the history: the page reads it
// when it is handed one, when the range changes and when the day does.
void TestApplicationsPage::historyIsReadOnlyWhenItChanges()
{
    m_history = std::make_unique<AppUsageHistory>(history());
    m_page->setHistory(m_history.get(), kNow);
    m_page->setRange(Range::Period);
    // The reads so far; the page must have read the history at least once to show anything.
    const int reads = m_history->reads;
    QVERIFY(reads > 0);
    // Five seconds of live rows, each with a new now, may read nothing.
    for (int second = 0; second < 5; ++second) {
        m_clock.advance(1);
        m_page->followApps({row("vlc", "vlc", 100 * second, second)}, Status::Counted, QString(),
                           m_clock.localNow());
    }
    QCOMPARE(m_history->reads, reads);
    // The largest live row, 400 bytes and 4 in money, stays below b's 165.
    QCOMPARE(sums(m_page.get()).constFirst(), QStringLiteral("org.telegram.desktop:16500:165"));
    // A change of range is one of the moments that reads again.
    m_page->setRange(Range::Today);
    QVERIFY(m_history->reads > reads);
}

void TestApplicationsPage::todayMovesAtMidnight()
{
    m_history = std::make_unique<AppUsageHistory>(history());
    m_page->setHistory(m_history.get(), kNow);
    m_page->setRange(Range::Today);
    // Today at kNow holds b, a and the rest of the link.
    QCOMPARE(sums(m_page.get()).size(), 3);
    // Five seconds past the next midnight: the now handed to followApps, not a changed history,
    // moves today to a day with no connections.
    m_clock.setLocalTime(at(12, 14, 0, 0).addSecs(5));
    m_page->followApps({}, Status::Counted, QString(), m_clock.localNow());
    QCOMPARE(sums(m_page.get()), QStringList());
    QVERIFY(m_page->LblNote->isVisibleTo(m_page.get()));
    // The note stands in for the empty list, in Russian as the page shows when no language was
    // set.
    QCOMPARE(m_page->LblNote->text(), QStringLiteral("За это время программы ничего не передали."));
}

// A refresh each second keeps what the user folded and the row they stand on.
void TestApplicationsPage::refreshKeepsFoldsAndTheCurrentRow()
{
    const QList<AppUsageRecord> rows{row("org.gnome.Terminal", "bash", 10, 1),
                                     row("org.gnome.Terminal", "curl", 30, 5),
                                     row("session-2.scope", "wget", 20, 3)};
    // The shown connection is empty, so all rows come from the meter.
    showConnection({});
    m_page->followApps(rows, Status::Counted, QString(), kNow);
    QTreeWidget *list = m_page->LstApps;
    // Worked: the terminal's 1+5=6 puts it first and the scope's 3 second; the terminal is folded
    // and the scope's program made current.
    list->collapseItem(list->topLevelItem(0));
    list->setCurrentItem(list->topLevelItem(1)->child(0));
    QList<AppUsageRecord> more = rows;
    // The scope's program now spends 9, more than the terminal's 6, so the scope moves to the top.
    more[2].received = 5000;
    more[2].money = 9;
    m_page->followApps(more, Status::Counted, QString(), kNow);
    // The scope now spent most and comes first.
    QCOMPARE(tree(list), (QStringList{"session-2.scope", "  wget", "org.gnome.Terminal", "  curl",
                                      "  bash"}));
    QVERIFY(list->topLevelItem(0)->isExpanded());
    QVERIFY(!list->topLevelItem(1)->isExpanded());
    // The same program row stays current though it moved from the second application to the first.
    QCOMPARE(list->currentItem(), list->topLevelItem(0)->child(0));
}

// error is the text the service or bus gave; when present it follows the message on a new line
// after Details, or after a colon for Failed. rows puts one stored row in the shown connection.
// Counted shows a note only when the range has no rows; the other statuses show theirs even beside
// stored rows.
void TestApplicationsPage::statusNote_data()
{
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("russian");
    QTest::addColumn<bool>("rows"); // the range has rows
    QTest::addColumn<QString>("expected"); // empty: no note
    QTest::newRow("counted") << Status::Counted << "" << true << true << "";
    QTest::newRow("counted, nothing in the range")
        << Status::Counted << "" << false << false << "No program moved any data in this time.";
    QTest::newRow("not installed, Russian")
        << Status::NotInstalled << "" << true << false
        << "Служба подсчёта kalvine-traffic не установлена или не запущена, поэтому программы не "
           "считаются. Установите её с пакетом Kalvine или запустите от имени root командой "
           "«systemctl enable --now kalvine-traffic».";
    QTest::newRow("not installed, English, with rows stored before")
        << Status::NotInstalled << "" << false << true
        << "The counting service kalvine-traffic is not installed or not running, so no program "
           "is counted. Install it with Kalvine's package, or start it as root with "
           "“systemctl enable --now kalvine-traffic”.";
    QTest::newRow("not allowed, with the bus's words")
        << Status::NotAllowed << "Rejected send message" << false << false
        << "The system refused the request to the counting service kalvine-traffic. The "
           "package's bus policy lets every user ask: if "
           "/usr/share/dbus-1/system.d/io.github.kalvine.Traffic.conf is missing, install the "
           "package again.\nDetails: Rejected send message";
    QTest::newRow("not allowed, Russian")
        << Status::NotAllowed << "" << true << false
        << "Система отказала в запросе к службе подсчёта kalvine-traffic. Правила шины из пакета "
           "разрешают его любому пользователю: если файла "
           "/usr/share/dbus-1/system.d/io.github.kalvine.Traffic.conf нет, переустановите пакет.";
    QTest::newRow("no eBPF, with the kernel's reason")
        << Status::NoBpf << "Operation not permitted" << true << false
        << "Ядро не может считать байты программ: службе kalvine-traffic нужны eBPF и cgroup v2 "
           "(единая иерархия cgroup, как в Debian начиная с 11).\nПодробности: Operation not "
           "permitted";
    QTest::newRow("no eBPF, English")
        << Status::NoBpf << "" << false << false
        << "The kernel cannot count the programs' bytes: kalvine-traffic needs eBPF and cgroup v2 "
           "(the unified cgroup hierarchy, as Debian has it since 11).";
    QTest::newRow("failed, the service's words")
        << Status::Failed << "Too many interfaces" << false << false
        << "The counting service kalvine-traffic could not answer: Too many interfaces";
    QTest::newRow("failed, Russian")
        << Status::Failed << "Timeout" << true << true
        << "Служба подсчёта kalvine-traffic не смогла ответить: Timeout";
}

// The page says why it has nothing, and what to do, from the service's last
// answer; a list that stored rows fill keeps the note while the service
// does not count.
void TestApplicationsPage::statusNote()
{
    QFETCH(Status, status);
    QFETCH(QString, error);
    QFETCH(bool, russian);
    QFETCH(bool, rows);
    QFETCH(QString, expected);
    // rows true gives the shown connection one stored row.
    showConnection(rows ? QList<AppUsageRecord>{row("vlc", "vlc", 10, 1)} : QList<AppUsageRecord>());
    m_page->setLanguage(russian);
    m_page->followApps({}, status, error, kNow);
    QCOMPARE(m_page->LblNote->isVisibleTo(m_page.get()), !expected.isEmpty());
    QCOMPARE(m_page->LblNote->text(), expected);
    // The stored row stays listed whatever the status, so a failing service does not hide what was
    // stored.
    QCOMPARE(m_page->LstApps->topLevelItemCount(), rows ? 1 : 0);
    // The service answers again: the note goes.
    m_page->followApps({row("vlc", "vlc", 10, 1)}, Status::Counted, QString(), kNow);
    QVERIFY(!m_page->LblNote->isVisibleTo(m_page.get()));
}

void TestApplicationsPage::languages()
{
    // Worked: 1'500'000 received shows 1,50 МБ and 2'000 sent 2,00 кБ, so units go by thousands;
    // the total of 1'502'000 rounds to 1,50, and money 12345 in hundredths shows 123,45. The
    // English rows keep the decimal comma, so setLanguage changes words, not the number format.
    showConnection({row("org.gnome.Terminal", "bash", 1'500'000, 12345, QString(), 2'000),
                    other(999, 0)});
    const struct
    {
        bool russian;
        QStringList headings;
        QStringList options;
        QStringList first; // the first row's cells
        QString other;
        QString exportText;
    } languages[] = {
        {true,
         {"Программа", "Принято", "Отправлено", "Всего", "Деньги"},
         {"Это соединение", "Сегодня", "Этот период"},
         {"org.gnome.Terminal", "1,50 МБ", "2,00 кБ", "1,50 МБ", "123,45"},
         "Другие программы и пользователи",
         "Экспорт..."},
        {false,
         {"Program", "Received", "Sent", "Total", "Money"},
         {"This connection", "Today", "This period"},
         {"org.gnome.Terminal", "1,50 MB", "2,00 kB", "1,50 MB", "123,45"},
         "Other programs and users",
         "Export..."},
    };
    for (const auto &language : languages) {
        m_page->setLanguage(language.russian);
        QTreeWidget *list = m_page->LstApps;
        QStringList headings;
        // All ColumnCount columns, five here, are compared.
        for (int column = 0; column < ApplicationsPage::ColumnCount; ++column)
            headings << list->headerItem()->text(column);
        QCOMPARE(headings, language.headings);
        QCOMPARE((QStringList{m_page->OptConnection->text(), m_page->OptToday->text(),
                              m_page->OptPeriod->text()}),
                 language.options);
        QStringList first;
        for (int column = 0; column < ApplicationsPage::ColumnCount; ++column)
            first << list->topLevelItem(0)->text(column);
        QCOMPARE(first, language.first);
        QCOMPARE(list->topLevelItem(1)->text(0), language.other);
        QCOMPARE(m_page->CmdExport->text(), language.exportText);
        QCOMPARE(m_page->GrpApps->title(),
                 language.russian ? QStringLiteral("Программы на платном соединении")
                                  : QStringLiteral("Programs on the paid link"));
    }
}

void TestApplicationsPage::exportCsv_data()
{
    // answer is the name the fake file dialog returns; an empty one stands for Cancel, and a path
    // in a folder that does not exist makes the write fail.
    QTest::addColumn<QString>("answer"); // relative to a temporary folder; empty: Cancel
    QTest::addColumn<bool>("written");
    QTest::newRow("a new file") << "apps.csv" << true;
    QTest::newRow("cancelled") << "" << false;
    QTest::newRow("a missing folder") << "missing/apps.csv" << false;
}

// A line per program of the rows shown, in their order; the names that
// programs and entries give themselves cannot start a formula.
void TestApplicationsPage::exportCsv()
{
    QFETCH(QString, answer);
    QFETCH(bool, written);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // An entry name with a comma checks that the field is quoted.
    m_entries.add(QStringLiteral("org.gnome.Terminal"), QStringLiteral("Терминал, GNOME"),
                  QStringLiteral("Terminal"));
    m_page->setDesktopEntries(&m_entries);
    // A program named =1+2 checks that a field starting with = is written after an apostrophe.
    showConnection({row("org.gnome.Terminal", "bash", 1000, 150, QString(), 200),
                    row("org.gnome.Terminal", "=1+2", 10, 1, QString(), 5), other(300, 25)});
    m_page->OptToday->click();
    const QString path = answer.isEmpty() ? QString() : dir.filePath(answer);
    // The fake dialog hands back this path on its next ask.
    FileDialog::setNextFileName(path);
    QTest::mouseClick(m_page->CmdExport, Qt::LeftButton);
    // The dialog offers CSV files and all files, with Russian text.
    QCOMPARE(FileDialog::askedFilters(),
             QStringList{QStringLiteral("Файлы CSV (*.csv);;Все файлы (*)")});
    if (written) {
        // Worked: money 150 writes as 1.50 and 1 as 0.01, with a point and two decimals despite
        // the Russian locale; each program gets its own line with its application's id and name
        // repeated, lines end in CRLF, and the rest of the link has an empty program and 0 sent.
        QCOMPARE(readBytes(path), QByteArray("application id,name,program,received,sent,money\r\n"
                                             "org.gnome.Terminal,\"Терминал, GNOME\",bash,1000,200,1.50\r\n"
                                             "org.gnome.Terminal,\"Терминал, GNOME\",'=1+2,10,5,0.01\r\n"
                                             "other,Другие программы и пользователи,,300,0,0.25\r\n"));
        QVERIFY(MessageBox::shown().isEmpty());
        return;
    }
    // Nothing is created in the folder when cancelled or when the write fails.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    // Cancel shows nothing; a failed write shows one message naming the path.
    QCOMPARE(MessageBox::shown().size(), answer.isEmpty() ? 0 : 1);
    if (!answer.isEmpty())
        QCOMPARE(MessageBox::shown()[0].text, QStringLiteral("Не удалось записать файл\n") + path);
}

void TestApplicationsPage::shownOnlyOnItsPage_data()
{
    // applicationsShown holds only for a visible, unminimized window on the Applications page.
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("minimized");
    QTest::addColumn<bool>("expected");
    QTest::newRow("on its page") << true << "PageApplications" << false << true;
    QTest::newRow("on another page") << true << "PageOverview" << false << false;
    QTest::newRow("closed on its page") << false << "PageApplications" << false << false;
    QTest::newRow("minimized on its page") << true << "PageApplications" << true << false;
}

// The meter asks the counting service only while someone can see the rows.
void TestApplicationsPage::shownOnlyOnItsPage()
{
    QFETCH(bool, shown);
    QFETCH(QString, page);
    QFETCH(bool, minimized);
    QFETCH(bool, expected);
    // Built with the fake clock; showPage picks the tab whether or not the window is then shown.
    FrmStatistics window(m_clock);
    window.showPage(page);
    if (shown) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    if (minimized)
        window.setWindowState(Qt::WindowMinimized);
    QCOMPARE(window.applicationsShown(), expected);
    window.close();
    // Closing turns it off in every row.
    QVERIFY(!window.applicationsShown());
}

// The window hands the page its history, its language, its desktop entries,
// the billing period's day (set or edited on the Overview) and the meter's
// rows; the page's place is kept as the others'.
void TestApplicationsPage::windowHandsItsPartsToThePage()
{
    FrmStatistics window(m_clock);
    AppUsageHistory records(history());
    window.setHistory(records);
    ApplicationsPage *page = window.PageApplications;
    QCOMPARE(page->objectName(), QStringLiteral("PageApplications"));
    // The page's parent is a scroll area's viewport, so its tab is the widget two levels up; in
    // Russian the tab reads Программы.
    QCOMPARE(window.Pages->tabText(window.Pages->indexOf(page->parentWidget()->parentWidget())),
             QStringLiteral("Программы"));
    page->setRange(Range::Period);
    // The window's data limits carry the period day: from day 13 only today's connections count, a
    // with 8000; the Overview's day set to 10 then gives 14000. value(1), the second application
    // after b, returns an empty string rather than failing if absent.
    window.setDataLimits(13, std::nullopt, std::nullopt);
    QCOMPARE(sums(page).value(1), QStringLiteral("firefox-esr:8000:80"));
    window.PageOverview->SpnPeriodDay->setValue(10);
    QCOMPARE(sums(page).value(1), QStringLiteral("firefox-esr:14000:140"));

    m_entries.add(QStringLiteral("firefox-esr"), QStringLiteral("Файрфокс"),
                  QStringLiteral("Firefox ESR"));
    window.setDesktopEntries(m_entries);
    window.setLanguage(false);
    QCOMPARE(window.Pages->tabText(window.Pages->indexOf(page->parentWidget()->parentWidget())),
             QStringLiteral("Applications"));
    // The entry reaches the page through the window, and its English name is used.
    QCOMPARE(tree(page->LstApps).value(1), QStringLiteral("Firefox ESR"));

    // The window forwards live rows: the live row's 2000 in money puts it first.
    window.followApps({row("vlc", "vlc", 100'000, 2000)}, Status::Counted);
    QCOMPARE(sums(page).constFirst(), QStringLiteral("vlc:100000:2000"));
    window.followApps({}, Status::Failed, QStringLiteral("Timeout"));
    QCOMPARE(page->LblNote->text(),
             QStringLiteral("The counting service kalvine-traffic could not answer: Timeout"));

    // The restored place names the Applications page; the window shows it and reports it back.
    window.setPlace({std::nullopt, QStringLiteral("PageApplications")});
    QCOMPARE(window.currentPage(), QStringLiteral("PageApplications"));
    QCOMPARE(window.place().page, QStringLiteral("PageApplications"));
}

void TestApplicationsPage::countedRowsGoWithTheConnection_data()
{
    QTest::addColumn<bool>("closed"); // the window closed, else a reading off line
    QTest::newRow("the window closed") << true;
    QTest::newRow("the meter off line") << false;
}

// The meter hands the counted connection's rows only while the page is
// shown: rows from before the window closed, or from before the connection
// ended, would count it twice beside its finished row.
void TestApplicationsPage::countedRowsGoWithTheConnection()
{
    QFETCH(bool, closed);
    FrmStatistics window(m_clock);
    QList<ConnectionRecord> records = history();
    AppUsageHistory stored(records);
    window.setHistory(stored);
    // Shown on its page, so the window takes the meter's rows.
    window.showPage(QStringLiteral("PageApplications"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.PageApplications->setRange(Range::Today);
    window.followApps({row("vlc", "vlc", 100, 1)}, Status::Counted);
    // Worked: today adds the live row, 100 and 1, to b, a and the rest of the link, all stored.
    const QStringList today{"org.telegram.desktop:16000:160", "firefox-esr:8000:80", "vlc:100:1",
                            "other:100:1"};
    QCOMPARE(sums(window.PageApplications), today);
    // The connection ends and the history has it, with its rows.
    records << connection(6, at(12, 13, 14, 30), {row("vlc", "vlc", 100, 1)});
    AppUsageHistory ended(records);
    if (closed) {
        window.close();
    } else {
        // A Reading with only now set is followed as the meter off line.
        Reading offLine;
        offLine.now = kNow;
        window.follow(offLine, 0);
    }
    window.setHistory(ended);
    window.show();
    // The live row still counts once, 100 and 1; had it stayed beside the stored row of the ended
    // connection, it would read 200 and 2.
    QCOMPARE(sums(window.PageApplications), today);
}

// At the window's smallest size the page needs no scrolling: the note
// wraps, and the list keeps room for rows.
void TestApplicationsPage::fitsTheSmallestWindow()
{
    FrmStatistics window(m_clock);
    QList<AppUsageRecord> many;
    // Forty applications and a shared scope with two programs give more rows than the list can
    // show.
    for (int i = 0; i < 40; ++i)
        many << row(QStringLiteral("org.example.Application%1").arg(i), "program", 1000 * i, i);
    QList<ConnectionRecord> records{connection(1, at(12, 13, 9, 0), many)};
    records[0].apps << row("session-2.scope", "a", 1, 0) << row("session-2.scope", "b", 1, 0);
    AppUsageHistory stored(records);
    window.setHistory(stored);
    // A 300-character error makes the longest note, which must wrap.
    window.followApps({}, Status::NotAllowed, QString(300, u'x'));
    window.showPage(QStringLiteral("PageApplications"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (bool russian : {true, false}) {
        window.setLanguage(russian);
        window.resize(640, 480);
        QCoreApplication::processEvents();
        // The window takes 640 by 480, so nothing in it asks for a larger size.
        QCOMPARE(window.size(), QSize(640, 480));
        ApplicationsPage *page = window.PageApplications;
        // The page sits in a scroll area; being no larger than its viewport means nothing scrolls.
        const QWidget *viewport = page->parentWidget();
        QVERIFY2(page->width() <= viewport->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(page->width()).arg(viewport->width())));
        QVERIFY2(page->height() <= viewport->height(),
                 qPrintable(QStringLiteral("%1 > %2").arg(page->height()).arg(viewport->height())));
        QVERIFY(page->LblNote->isVisible());
        // One row's height, read from the first application.
        const int rowHeight = page->LstApps->visualItemRect(page->LstApps->topLevelItem(0)).height();
        QVERIFY(rowHeight > 0);
        // At least five rows of the list must fit in its viewport.
        QVERIFY2(page->LstApps->viewport()->height() / rowHeight >= 5,
                 qPrintable(QString::number(page->LstApps->viewport()->height() / rowHeight)));
    }
}

// Pictures of the page in both languages, for the README and a reviewer's
// eye: a terminal's programs under it, the rest of the link last.
void TestApplicationsPage::screenshots()
{
    FrmStatistics window(m_clock);
    m_entries.add(QStringLiteral("firefox-esr"), QStringLiteral("Firefox ESR"),
                  QStringLiteral("Firefox ESR"));
    m_entries.add(QStringLiteral("org.gnome.Terminal"), QStringLiteral("Терминал"),
                  QStringLiteral("Terminal"));
    window.setDesktopEntries(m_entries);
    AppUsageHistory stored(history());
    window.setHistory(stored);
    // Live rows with sent bytes fill all five columns, and the terminal's two programs stand under
    // it.
    window.followApps({row("firefox-esr", "firefox-esr", 84'200'000, 1263, QString(), 3'100'000),
                       row("org.gnome.Terminal", "apt", 25'400'000, 381, QString(), 410'000),
                       row("org.gnome.Terminal", "ssh", 1'200'000, 20, QString(), 900'000),
                       row("org.telegram.desktop", "Telegram", 6'300'000, 97, QString(), 1'500'000),
                       other(2'100'000, 31)},
                      Status::Counted);
    window.showPage(QStringLiteral("PageApplications"));
    window.resize(800, 480);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (bool russian : {true, false}) {
        window.setLanguage(russian);
        QCoreApplication::processEvents();
        // Each language is saved as a PNG in the build folder, named applications-ru or
        // applications-en.
        QVERIFY(window.grab().save(QStringLiteral(KALVINE_BUILD_DIR "/applications-")
                                   + (russian ? QStringLiteral("ru") : QStringLiteral("en"))
                                   + QStringLiteral(".png")));
    }
}

// QTEST_MAIN makes a QApplication, which the widgets need; the moc include is needed for the
// Q_OBJECT class declared in this file.
QTEST_MAIN(TestApplicationsPage)
#include "TestApplicationsPage.moc"
