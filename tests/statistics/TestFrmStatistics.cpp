// The statistics window with a fixed history and a fixed "now": the totals of
// this month and today, the list of connections, the chart's bars for days
// and months as values and as pixels, its tool tips, both languages, the CSV
// export through the file dialog, the limits the user edits, the counted
// modem, and the mobile plan the user edits in the Mobile window.
#include "statistics/ApplicationsPage.h"
#include "statistics/BarChart.h"
#include "statistics/ConnectionListModel.h"
#include "statistics/FrmMobile.h"
#include "statistics/ConnectionsPage.h"
#include "statistics/FrmStatistics.h"
#include "statistics/MobilePage.h"
#include "statistics/OverviewPage.h"
#include "statistics/HistoryCsv.h"
#include "history/History.h"
#include "history/HistoryList.h"
#include "values/Money.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "../support/FakeClock.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QtTest>

#include <optional>

namespace {

// Moscow's offset, which the history's starts carry.
QDateTime at(int year, int month, int day, int hour, int minute)
{
    // Builds the time at a fixed offset of three hours east of UTC rather than in the machine's
    // zone, so the same numbers give the same instant wherever the tests run; the fake clock is
    // set from these values too.
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::OffsetFromUTC, 3 * 3600);
}

// Makes one finished connection. The end is the start plus the seconds, and money and balance are
// in hundredths, so 429 shows as 4,29. Tariff, link and ending are the same on every record, so
// only the id, the times and the amounts tell records apart.
ConnectionRecord record(qint64 id, const QDateTime &started, qint64 seconds, qint64 money,
                        qint64 balance)
{
    ConnectionRecord r;
    r.id = id;
    r.started = started;
    // A record that crosses midnight, such as id 5 from 23:50 for 1200 s, thus ends at 00:10 the
    // next day; the chart still books it whole to its start day.
    r.ended = started.addSecs(seconds);
    r.seconds = seconds;
    r.money = money;
    r.balance = balance;
    r.tariff = QStringLiteral("08:00 - 20:00   016,70");
    r.link = QStringLiteral("ppp0");
    r.endedBy = QStringLiteral("disconnect");
    return r;
}

// The "now" of most tests: 13 December 2026 at 15:00, an hour after the last connection began. The
// 31 days run from 13 November and the 12 months from January 2026.
const QDateTime kNow = at(2026, 12, 13, 15, 0);

// Newest first. Two today; one yesterday that ran past midnight; the first
// and the day before the first of the 31 days; this year's January; and last
// December, just before the 12 months.
QList<ConnectionRecord> history()
{
    // Today's two know their bytes and went over a modem, the later one
    // roaming; the older ones know neither.
    ConnectionRecord seventh = record(7, at(2026, 12, 13, 14, 0), 30, 429, -30);
    // 1 500 000 received plus 500 000 sent make the 2,00 МБ in the list; with the sixth's 500 000,
    // today's 2 500 000 bytes show as 2,50 МБ.
    seventh.received = 1'500'000;
    seventh.sent = 500'000;
    seventh.connection = QStringLiteral("МТС Интернет");
    seventh.operatorName = QStringLiteral("Vodafone");
    // The roaming flag gives the word in the list's roaming column; the sixth leaves it false, so
    // its cell stays empty.
    seventh.roamed = true;
    seventh.roamingBytes = 1'200'000;
    // 5400 s is 1:30:00. With the seventh's 30 s, today's time is 1:30:30 and its money 25,05 +
    // 4,29 = 29,34.
    ConnectionRecord sixth = record(6, at(2026, 12, 13, 9, 15), 5400, 2505, 399);
    sixth.received = 300'000;
    sixth.sent = 200'000;
    sixth.connection = QStringLiteral("МТС Интернет");
    sixth.operatorName = QStringLiteral("MTS RUS");
    // Ids run from 7 down to 1 as the starts go back in time, so newest first by start and by id
    // agree in this fixture.
    return {
        seventh,
        sixth,
        record(5, at(2026, 12, 12, 23, 50), 1200, 557, 2904),
        record(4, at(2026, 11, 13, 8, 0), 60, 28, 3461),
        record(3, at(2026, 11, 12, 10, 0), 7200, 4006, 3489),
        record(2, at(2026, 1, 31, 23, 30), 1800, 835, 7495),
        record(1, at(2025, 12, 20, 20, 0), 3600, 1670, 8330),
    };
}

// Many connections, more than a few pages of the list: starts in two
// offsets, so that the local times' order is not the instants', and every
// tenth at the same instant as the one before, which the id orders.
QList<ConnectionRecord> manyConnections(int count)
{
    QList<ConnectionRecord> records;
    // The base start is 1 March 2020 12:00 at +3, years before any test's "now", so none of these
    // records falls in the chart's days or months.
    const QDateTime base = at(2020, 3, 1, 12, 0);
    for (int i = 0; i < count; ++i) {
        // The start for i is the base plus (i·7919 mod 1000) hours, which scatters the order: i =
        // 1 gives 919 h, i = 2 gives 838 h. Each i ending in 9 copies the start before it instead,
        // which makes the tie.
        QDateTime started = i % 10 == 9 ? records.last().started
                                        : base.addSecs(qint64(i * 7919 % 1000) * 3600);
        // Odd i move to +2 h. The instant stays the same and the wall time shown is an hour
        // earlier, so each tie pairs one instant written in two offsets.
        if (i % 2 == 1)
            started = started.toOffsetFromUtc(2 * 3600);
        // Ids run 1..count in creation order, money is i + 1 hundredths and the balance falls, so
        // each row's money text tells which record it is.
        records.append(record(i + 1, started, 60, i + 1, 100000 - i));
    }
    return records;
}

// A history file holding the records, begun in the order of their ids.
bool writeHistory(History &history, const QList<ConnectionRecord> &records)
{
    // A history that does not open fails the helper, and the caller's QVERIFY fails with it
    // instead of reading an empty file.
    if (!history.open())
        return false;
    for (const ConnectionRecord &r : records) {
        // begin hands back the id the file gave the record. A different id would make the file's
        // rows not line up with the list's, so the helper fails. The records must therefore come
        // oldest id first.
        if (history.begin(r) != r.id)
            return false;
    }
    return true;
}

// The same history as a caller might hand it, in no order.
QList<ConnectionRecord> shuffled()
{
    // Positions 3, 0, 6, 2, 5, 1, 4 of the newest-first list: each record once and in no order, so
    // the window must sort them itself.
    const QList<ConnectionRecord> h = history();
    return {h[3], h[0], h[6], h[2], h[5], h[1], h[4]};
}

// The no-break space that the Russian locale puts between digit groups, as in the large-amount
// rows' 1 234 567,89.
const QString kNbsp(QChar(0x00a0));

// The text of one cell as the model gives it for the role; display by default.
QString cell(const QTreeView *list, int row, int column, int role = Qt::DisplayRole)
{
    return list->model()->index(row, column).data(role).toString();
}

// The text of a column's horizontal header.
QString heading(const QTreeView *list, int column)
{
    return list->model()->headerData(column, Qt::Horizontal).toString();
}

// True when any character belongs to the Cyrillic script; one letter is enough.
bool hasCyrillic(const QString &text)
{
    // Static, so the pattern is compiled once for all calls.
    static const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    return text.contains(cyrillic);
}

// What a widget shows as its caption; a null text for a widget of no kind
// that has one.
QString captionShown(QObject *widget)
{
    // The order matters only where classes overlap: check boxes and radio buttons are
    // QAbstractButtons and are read by their text.
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->text();
    if (auto *box = qobject_cast<QGroupBox *>(widget))
        return box->title();
    // For an edit the caption is its placeholder, not its contents, since the contents are the
    // user's values.
    if (auto *field = qobject_cast<QLineEdit *>(widget))
        return field->placeholderText();
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return combo->placeholderText();
    // A tree's caption is its headings joined by "|", so the captions table must spell the
    // headings the same way.
    if (auto *tree = qobject_cast<QTreeView *>(widget)) {
        QStringList headings;
        for (int column = 0; column < tree->model()->columnCount(); ++column)
            headings << heading(tree, column);
        return headings.join(u'|');
    }
    // A chart's caption is the text it shows when there are no connections.
    if (auto *chart = qobject_cast<BarChart *>(widget))
        return chart->emptyText();
    // A page of the statistics window: its tab's caption.
    auto *page = qobject_cast<QWidget *>(widget);
    // Any other widget counts only inside a statistics window, where the caption of the tab whose
    // page holds it is the widget's caption.
    if (auto *window = page ? qobject_cast<FrmStatistics *>(page->window()) : nullptr) {
        for (int tab = 0; tab < window->Pages->count(); ++tab) {
            if (window->Pages->widget(tab)->isAncestorOf(page))
                return window->Pages->tabText(tab);
        }
    }
    return QString();
}

// Every caption of a window's table reaches its widget in one language; a
// row that names no widget is one of the texts the window reads elsewhere.
template <class Table>
void checkCaptions(QWidget *window, const Table &table, bool russian)
{
    // These are name prefixes for table rows that have no widget of that name. Such a row passes
    // without a comparison, and any other missing name fails with the name printed.
    static const QStringList elsewhere{QStringLiteral("Export"), QStringLiteral("Modem"),
                                       QStringLiteral("Forecast"), QStringLiteral("Status"),
                                       QStringLiteral("EmptyRange"), QStringLiteral("OtherName"),
                                       QStringLiteral("Roamed"), QStringLiteral("Automatic"),
                                       QStringLiteral("Invalid")};
    // For each row, both language texts are first checked for their script, and then the text for
    // the language in force is compared.
    for (const WindowCaption &row : table) {
        const QString text = row.text.text(russian);
        QVERIFY(hasCyrillic(row.text.text(true)));
        QVERIFY(!hasCyrillic(row.text.text(false)));
        const QString name = QString::fromLatin1(row.name);
        // A row with no name stands for the window's title.
        if (name.isEmpty()) {
            QCOMPARE(window->windowTitle(), text);
            continue;
        }
        // findChild searches every descendant by default, so a widget on a page is found from the
        // window too.
        if (QObject *widget = window->findChild<QObject *>(name)) {
            QCOMPARE(captionShown(widget), text);
            continue;
        }
        QVERIFY2(std::any_of(elsewhere.cbegin(), elsewhere.cend(),
                             [&](const QString &start) { return name.startsWith(start); }),
                 qPrintable(name));
    }
}

// Builds a modem for the frame and for the Mobile window's list; the default identifier serves
// tests that need only one modem.
Modems::Modem modem(const QString &name, const QString &code, Modems::Registration registration,
                    uint technologies, uint signal,
                    const QString &id = QStringLiteral("3f2a91bc0d6e4a5b8c7d9e0f1a2b3c4d5e6f7a8b"))
{
    Modems::Modem m;
    // Every modem made here has the same object path; tests tell modems apart by deviceIdentifier.
    m.path = QStringLiteral("/org/freedesktop/ModemManager1/Modem/0");
    m.deviceIdentifier = id;
    m.operatorName = name;
    m.operatorCode = code;
    m.registration = registration;
    m.accessTechnologies = technologies;
    m.signalQuality = signal;
    return m;
}

// The height of the highlight-coloured run at the foot of a column.
int barHeight(const QImage &image, const QRect &column, const QColor &highlight)
{
    // Walks up from the bottom row at the column's centre x and stops at the first pixel of
    // another colour. A zero bar gives 0; a bar of 40 % in a 100-pixel column gives about 40.
    int height = 0;
    for (int y = column.bottom(); y >= column.top(); --y) {
        if (QColor(image.pixel(column.center().x(), y)) != highlight)
            break;
        ++height;
    }
    return height;
}

} // namespace

// Registers the types with the meta-type system, so that QTest data columns, QFETCH and QSignalSpy
// arguments can hold them.
Q_DECLARE_METATYPE(QList<ConnectionRecord>)
Q_DECLARE_METATYPE(MobilePlan)

// A plan in a failed comparison.
char *toString(const MobilePlan &plan)
{
    // An unset amount prints as "-", so in a failure message an unset field reads differently from
    // zero.
    auto number = [](std::optional<qint64> value) {
        return value ? QString::number(*value) : QStringLiteral("-");
    };
    // QTest frees the returned string with delete[], which matches qstrdup's allocation.
    return qstrdup(qPrintable(QStringLiteral("{home %1/MB, roaming %2/h %3/MB, %4 MB free, modem \"%5\"}")
                                  .arg(number(plan.homePerMB), number(plan.roamingPerHour),
                                       number(plan.roamingPerMB), number(plan.allowanceMB),
                                       plan.modem)));
}

// Holds one window per test function. init builds it on the fake clock with the shuffled history
// and cleanup deletes it, so a test starts from the same window, locale and cleared fakes each
// time.
class TestFrmStatistics : public QObject
{
    Q_OBJECT

private slots:
    // The slots ending in _data fill rows, and QtTest runs the slot of the same name without the
    // suffix once per row, calling init and cleanup around each run.
    void init();
    void cleanup();
    void window();
    void periodTotalsAndDataLimits();
    void dataLimitTyped_data();
    void dataLimitTyped();
    void totals_data();
    void totals();
    void listNewestFirst();
    void listFetchesAsItScrolls_data();
    void listFetchesAsItScrolls();
    void historyFileShowsTheSame();
    void refreshKeepsSelectionAndScroll_data();
    void refreshKeepsSelectionAndScroll();
    void countedChoicesArriveLate_data();
    void countedChoicesArriveLate();
    void chartByDay();
    void chartByMonth();
    void chartDrawsBarsToScale_data();
    void chartDrawsBarsToScale();
    void chartWithoutConnections();
    void chartLabelsDoNotCrowd_data();
    void chartLabelsDoNotCrowd();
    void chartToolTip();
    void languages();
    void exportCsv_data();
    void exportCsv();
    void exportOffersTheSaveDialog();
    void warnBelow_data();
    void warnBelow();
    void warnBelowWhenLeavingTheField();
    void hangUpAtZero();
    void setLimitsRaisesNoSignal();
    void countedModem_data();
    void countedModem();
    void mobileFieldsShowThePlan();
    void mobileEdit_data();
    void mobileEdit();
    void mobileRefusedFieldStopsOk();
    void exportIsOffWhileTheListIsEmpty();
    void escapeOnAnOpenListClosesTheListOnly();
    void opensWithTheKeyboardOnItsTabs();
    void enterPressesTheFocusedButton();
    void storedPlaceOffTheWorkAreaIsPulledIn();
    void mobileDismissed_data();
    void mobileDismissed();
    void mobileUnchangedReportsNothing_data();
    void mobileUnchangedReportsNothing();
    void mobileModemChoice();
    // Saves pictures of the window and of the Mobile window in both languages; it checks only that
    // the pictures were saved.
    void screenshots();

private:
    // Every text the window shows to the user, numbers included.
    QStringList shownTexts() const;
    // Opens the Mobile window as the user does, and types over the whole of
    // a field of it.
    void openMobile();
    void typeOver(QLineEdit *field, const QString &text);

    // The window reads "now" from this clock, so tests set it before setConnections for the totals
    // and bars to follow that time.
    FakeClock m_clock;
    // The test owns the window: init creates it and cleanup deletes it, since the window does not
    // delete itself on close.
    FrmStatistics *m_window = nullptr;
};

void TestFrmStatistics::init()
{
    // The default locale decides the decimal comma and the grouping in every number shown; tests
    // that change it rely on this line to give the next test Russian again.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // The fakes keep static state from one test to the next: the filters asked for, the boxes
    // shown and a pending file name.
    FileDialog::clearAsked();
    MessageBox::clearShown();
    // No box ever waits for a user; a test reads what was shown.
    MessageBox::setStandingAnswer(QMessageBox::Ok);
    // The clock must be set before the window is made, so that the first totals already use kNow.
    m_clock.setLocalTime(kNow);
    m_window = new FrmStatistics(m_clock);
    // Shuffled, so every test starts with a window that has sorted the seven records itself.
    m_window->setConnections(shuffled());
}

void TestFrmStatistics::cleanup()
{
    delete m_window;
    m_window = nullptr;
    // Takes back the standing answer set in init.
    MessageBox::setStandingAnswer(std::nullopt);
}

void TestFrmStatistics::window()
{
    QVERIFY(m_window->isWindow());
    // The mask keeps only the window-type bits, so a top-level window with extra hints still
    // compares equal to Qt::Window.
    QCOMPARE(m_window->windowFlags() & Qt::WindowType_Mask, Qt::Window);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Статистика"));
    QVERIFY(!m_window->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(m_window->PageOverview->OptDays->isChecked());
    QVERIFY(!m_window->PageOverview->OptMonths->isChecked());

    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // The close button only hides the window; shown again, it still lists all seven rows.
    QTest::mouseClick(m_window->CmdClose, Qt::LeftButton);
    QVERIFY(!m_window->isVisible());
    m_window->show();
    QVERIFY(m_window->isVisible());
    QCOMPARE(m_window->PageConnections->LstConnections->model()->rowCount(), history().size());
}

// "This period" runs from the billing period's day; the data limits shown
// are the user's, and an edit of them is reported once.
void TestFrmStatistics::periodTotalsAndDataLimits()
{
    QSignalSpy changed(m_window, &FrmStatistics::dataLimitsChanged);
    // Setting the limits from outside reports nothing; only the user's edits raise
    // dataLimitsChanged.
    m_window->setDataLimits(13, 900, std::nullopt);
    QVERIFY(changed.isEmpty());
    // With the period starting on the 13th, only today's two connections count: 25,05 + 4,29 =
    // 29,34. Yesterday's 5,57 joins once the day moves to the 12th, giving 34,91.
    QCOMPARE(m_window->PageOverview->LblMonthMoney->text(), QStringLiteral("29,34"));
    QCOMPARE(m_window->PageOverview->LblMonthData->text(), QStringLiteral("2,50 МБ"));
    QCOMPARE(m_window->PageOverview->LblTodayData->text(), QStringLiteral("2,50 МБ"));
    QCOMPARE(m_window->PageOverview->TxtDataWarn->text(), QStringLiteral("900"));
    QCOMPARE(m_window->PageOverview->TxtDataLimit->text(), QString());

    m_window->PageOverview->SpnPeriodDay->setValue(12);
    QCOMPARE(changed.size(), 1);
    // The arguments are the period day, the warning level and the data limit, in the order
    // setDataLimits takes them.
    QCOMPARE(changed.at(0).at(0).toInt(), 12);
    QCOMPARE(m_window->PageOverview->LblMonthMoney->text(), QStringLiteral("34,91"));

    m_window->PageOverview->TxtDataLimit->setText(QStringLiteral("2000"));
    emit m_window->PageOverview->TxtDataLimit->editingFinished();
    QCOMPARE(changed.size(), 2);
    // Index 2 is the data limit, carried as a std::optional.
    QCOMPARE(changed.at(1).at(2).value<std::optional<qint64>>(), std::optional<qint64>(2000));
    // Finished again without a change: nothing more to report.
    emit m_window->PageOverview->TxtDataLimit->editingFinished();
    QCOMPARE(changed.size(), 2);
}

void TestFrmStatistics::dataLimitTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::optional<qint64>>("limit");
    QTest::addColumn<QString>("shown");
    QTest::newRow("the most") << "999999999" << std::optional<qint64>(999'999'999) << "999999999";
    // The field takes no tenth digit, so the limit never passes the most.
    QTest::newRow("one past the most") << "1000000000" << std::optional<qint64>(100'000'000)
                                       << "100000000";
    // Leading zeros are dropped, both in the value and in the field.
    QTest::newRow("leading zeros") << "0042" << std::optional<qint64>(42) << "42";
    // Zero means no limit: it is reported as unset and the field is emptied.
    QTest::newRow("zero is off") << "0" << std::optional<qint64>() << "";
    // The comma key is refused, so "1,5" arrives as 15.
    QTest::newRow("a comma is not typed") << "1,5" << std::optional<qint64>(15) << "15";
}

// What the user types into the data limit is the limit reported and shown.
void TestFrmStatistics::dataLimitTyped()
{
    QFETCH(QString, typed);
    QFETCH(std::optional<qint64>, limit);
    QFETCH(QString, shown);
    // The limit is 5 first, so every row's result differs from it and is reported exactly once.
    m_window->setDataLimits(1, std::nullopt, 5);
    QSignalSpy changed(m_window, &FrmStatistics::dataLimitsChanged);
    // clear() works through code; keyClicks then types as a user would, so the field's filter sees
    // every key.
    m_window->PageOverview->TxtDataLimit->clear();
    QTest::keyClicks(m_window->PageOverview->TxtDataLimit, typed);
    emit m_window->PageOverview->TxtDataLimit->editingFinished();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(2).value<std::optional<qint64>>(), limit);
    QCOMPARE(m_window->PageOverview->TxtDataLimit->text(), shown);
}

void TestFrmStatistics::totals_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QList<ConnectionRecord>>("records");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("monthTime");
    QTest::addColumn<QString>("monthMoney");
    QTest::addColumn<QString>("todayTime");
    QTest::addColumn<QString>("todayMoney");

    // Three locales show three styles of grouping and decimals; the C locale, in the last row,
    // groups nothing.
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);

    // December: yesterday's and today's; today: the two of today.
    QTest::newRow("the history, Russian")
        << russian << shuffled() << kNow << "1:50:30" << "34,91" << "1:30:30" << "29,34";
    QTest::newRow("the history, American")
        << american << shuffled() << kNow << "1:50:30" << "34.91" << "1:30:30" << "29.34";
    // The connections after "now" are in a later month and day.
    QTest::newRow("on the first of the 31 days")
        << russian << shuffled() << at(2026, 11, 13, 12, 0) << "2:01:00" << "40,34" << "0:01:00"
        << "0,28";
    // February 2027 holds no connection, so all four totals are zero.
    QTest::newRow("a month without connections")
        << russian << shuffled() << at(2027, 2, 1, 0, 0) << "0:00:00" << "0,00" << "0:00:00"
        << "0,00";
    // With no records at all, the amounts still show two decimals.
    QTest::newRow("nothing at all")
        << american << QList<ConnectionRecord>() << kNow << "0:00:00" << "0.00" << "0:00:00"
        << "0.00";

    // A connection of 125 hours started at today's midnight. The time is not wrapped at 24 hours
    // and counts wholly for today, though the connection ends days after now. 123 456 789
    // hundredths group in threes.
    const QList<ConnectionRecord> large{record(1, at(2026, 12, 13, 0, 0), 125 * 3600, 123456789, 0)};
    QTest::newRow("large, Russian") << russian << large << kNow << "125:00:00"
                                    << "1" + kNbsp + "234" + kNbsp + "567,89" << "125:00:00"
                                    << "1" + kNbsp + "234" + kNbsp + "567,89";
    QTest::newRow("large, German") << german << large << kNow << "125:00:00" << "1.234.567,89"
                                   << "125:00:00" << "1.234.567,89";
    QTest::newRow("large, American") << american << large << kNow << "125:00:00"
                                     << "1,234,567.89" << "125:00:00" << "1,234,567.89";
    // The C locale: no grouping, and a point for the decimals.
    QTest::newRow("C locale") << QLocale::c() << large << kNow << "125:00:00" << "1234567.89"
                              << "125:00:00" << "1234567.89";
}

void TestFrmStatistics::totals()
{
    QFETCH(QLocale, locale);
    QFETCH(QList<ConnectionRecord>, records);
    QFETCH(QDateTime, now);
    QFETCH(QString, monthTime);
    QFETCH(QString, monthMoney);
    QFETCH(QString, todayTime);
    QFETCH(QString, todayMoney);
    // Set before setConnections, which formats the texts with the default locale.
    QLocale::setDefault(locale);
    m_clock.setLocalTime(now);
    m_window->setConnections(records);
    QCOMPARE(m_window->PageOverview->LblMonthTime->text(), monthTime);
    QCOMPARE(m_window->PageOverview->LblMonthMoney->text(), monthMoney);
    QCOMPARE(m_window->PageOverview->LblTodayTime->text(), todayTime);
    QCOMPARE(m_window->PageOverview->LblTodayMoney->text(), todayMoney);
}

void TestFrmStatistics::listNewestFirst()
{
    // The columns are start, time, money, data, balance, name, operator and roaming; a connection
    // whose bytes are unknown shows a dash for its data.
    const QList<QStringList> expected{
        {"13.12.2026 14:00", "0:00:30", "4,29", "2,00 МБ", "-0,30", "МТС Интернет", "Vodafone",
         "да"},
        {"13.12.2026 09:15", "1:30:00", "25,05", "500 кБ", "3,99", "МТС Интернет", "MTS RUS", ""},
        {"12.12.2026 23:50", "0:20:00", "5,57", "—", "29,04", "", "", ""},
        {"13.11.2026 08:00", "0:01:00", "0,28", "—", "34,61", "", "", ""},
        {"12.11.2026 10:00", "2:00:00", "40,06", "—", "34,89", "", "", ""},
        {"31.01.2026 23:30", "0:30:00", "8,35", "—", "74,95", "", "", ""},
        {"20.12.2025 20:00", "1:00:00", "16,70", "—", "83,30", "", "", ""},
    };
    QTreeView *list = m_window->PageConnections->LstConnections;
    QAbstractItemModel *model = list->model();
    QCOMPARE(model->columnCount(), 8);
    QCOMPARE(model->rowCount(), expected.size());
    // All seven rows came in the first page, so nothing is left to fetch.
    QVERIFY(!model->canFetchMore({}));
    // connections() hands the records back newest first, whatever order they came in.
    QCOMPARE(m_window->connections(), history());
    for (int row = 0; row < expected.size(); ++row) {
        for (int column = 0; column < 8; ++column) {
            QCOMPARE(cell(list, row, column), expected[row][column]);
            // The numbers on the right, the start and the names on the left.
            const auto alignment = model->index(row, column).data(Qt::TextAlignmentRole);
            // Columns 1 to 4, time through balance, are aligned right; the start and the names are
            // aligned left.
            QCOMPARE(bool(alignment.value<Qt::Alignment>() & Qt::AlignRight),
                     column >= 1 && column <= 4);
        }
    }
    QCOMPARE(heading(list, ConnectionListModel::NameColumn), QStringLiteral("Имя"));
    QCOMPARE(heading(list, ConnectionListModel::OperatorColumn), QStringLiteral("Оператор"));
    QCOMPARE(heading(list, ConnectionListModel::RoamingColumn), QStringLiteral("Роуминг"));
    // The word for a connection that roamed follows the language.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    m_window->setLanguage(false);
    QCOMPARE(cell(list, 0, ConnectionListModel::RoamingColumn), QStringLiteral("yes"));
    QCOMPARE(cell(list, 1, ConnectionListModel::RoamingColumn), QString());
    QCOMPARE(heading(list, ConnectionListModel::RoamingColumn), QStringLiteral("Roaming"));
    QVERIFY(!changed.isEmpty());
    QVERIFY(changed.last().at(1).toModelIndex().column() >= ConnectionListModel::RoamingColumn);
    m_window->setLanguage(true);

    // A new list replaces the old one, in a started order broken by id.
    ConnectionRecord twin = history()[1];
    twin.id = 9;
    twin.money = 1;
    m_clock.setLocalTime(kNow);
    // Both start at 09:15 on the 13th. The larger id comes first, so the twin's 0,01 is in row 0.
    m_window->setConnections({history()[1], twin});
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(cell(list, 0, 2), QStringLiteral("0,01"));
    QCOMPARE(cell(list, 1, 2), QStringLiteral("25,05"));
}

void TestFrmStatistics::listFetchesAsItScrolls_data()
{
    QTest::addColumn<bool>("file");
    QTest::newRow("a list") << false;
    QTest::newRow("a history file") << true;
}

// The list reads a page at first, and the rest as it is scrolled to the
// end: every connection once, newest first.
void TestFrmStatistics::listFetchesAsItScrolls()
{
    QFETCH(bool, file);
    // Two full pages and 37 rows more, so the fetch runs at least twice and the last page is
    // short.
    const int count = 2 * ConnectionListModel::kPageRows + 37;
    const QList<ConnectionRecord> records = manyConnections(count);
    QTemporaryDir dir;
    // The file lives in the temporary folder and goes away with it.
    History history(dir.filePath(QStringLiteral("kalvine-history.sqlite")), m_clock);
    // Declared outside the branch because its records() serve as the expected newest-first order
    // in both cases.
    const HistoryList list(records);
    if (file) {
        QVERIFY(writeHistory(history, records));
        m_window->setHistory(history);
    } else {
        m_window->setHistory(list);
    }
    QTreeView *view = m_window->PageConnections->LstConnections;
    QAbstractItemModel *model = view->model();
    // Only the first page is read at first.
    QCOMPARE(model->rowCount(), ConnectionListModel::kPageRows);

    m_window->showPage(QStringLiteral("PageConnections"));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Each scroll to the bottom lets the view ask for the next page; the bound of count stops a
    // model that never stops offering more.
    for (int i = 0; i < count && model->canFetchMore({}); ++i) {
        view->scrollToBottom();
        QCoreApplication::processEvents();
    }
    QCOMPARE(model->rowCount(), count);
    // The file case is checked against the list's order too, so both must sort the same way, ties
    // included.
    const QList<ConnectionRecord> &newestFirst = list.records();
    for (int row = 0; row < count; ++row) {
        QCOMPARE(cell(view, row, ConnectionListModel::MoneyColumn),
                 Money::groupedText(newestFirst[row].money));
        // The start is compared in the locale's short form.
        QCOMPARE(cell(view, row, ConnectionListModel::StartColumn),
                 QLocale().toString(newestFirst[row].started, QLocale::ShortFormat));
    }
    // The fixture holds ties, which the id orders.
    int ties = 0;
    // Counts equal neighbours in the expected order; without ties, ordering by id would go
    // unchecked.
    for (int row = 1; row < count; ++row)
        ties += newestFirst[row].started == newestFirst[row - 1].started ? 1 : 0;
    QVERIFY(ties > 0);
}

// A history file shows the totals, the chart, the list and the export of the
// same connections handed as a list.
void TestFrmStatistics::historyFileShowsTheSame()
{
    QList<ConnectionRecord> oldestFirst = history();
    // The ids 1 to 7 must be begun in that order, so the newest-first history is reversed first.
    std::reverse(oldestFirst.begin(), oldestFirst.end());
    QTemporaryDir dir;
    History file(dir.filePath(QStringLiteral("kalvine-history.sqlite")), m_clock);
    QVERIFY(writeHistory(file, oldestFirst));

    // Clicks the days or the months option, then collects the four totals, each bar's label,
    // value, value text and tip, and every cell of the list.
    auto shown = [this](bool months) {
        if (months)
            m_window->PageOverview->OptMonths->click();
        else
            m_window->PageOverview->OptDays->click();
        QStringList texts{m_window->PageOverview->LblMonthTime->text(), m_window->PageOverview->LblMonthMoney->text(),
                          m_window->PageOverview->LblTodayTime->text(), m_window->PageOverview->LblTodayMoney->text()};
        for (const BarChart::Bar &bar : m_window->PageOverview->Chart->bars())
            texts << bar.label << QString::number(bar.value) << bar.valueText << bar.toolTip;
        const QAbstractItemModel *model = m_window->PageConnections->LstConnections->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column)
                texts << model->index(row, column).data().toString();
        }
        return texts;
    };
    // Three values of "now": the usual one, the first of the 31 days, and just past New Year, when
    // the new year's months hold nothing yet.
    for (const QDateTime &now : {kNow, at(2026, 11, 13, 12, 0), at(2027, 1, 1, 0, 5)}) {
        for (bool months : {false, true}) {
            m_clock.setLocalTime(now);
            // Each turn sets the list again, so the file's texts are compared with fresh list
            // texts for the same now and chart mode.
            m_window->setConnections(shuffled());
            const QStringList fromList = shown(months);
            m_window->setHistory(file);
            QCOMPARE(shown(months), fromList);
        }
    }

    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("history.csv"));
    FileDialog::setNextFileName(path);
    // Exports the file's history, with the fake dialog answering the path; it must write the same
    // bytes as the newest-first list.
    QVERIFY(m_window->exportCsv());
    QFile csv(path);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QCOMPARE(csv.readAll(), historyCsv(history()));
}

void TestFrmStatistics::refreshKeepsSelectionAndScroll_data()
{
    QTest::addColumn<bool>("scrolled"); // the user reads further down, or at the top
    QTest::addColumn<bool>("sameHistory"); // the meter's history grown, or a new list
    QTest::addColumn<bool>("perPixel"); // the list scrolls by pixels, its top row cut
    QTest::newRow("scrolled, the same history") << true << true << false;
    QTest::newRow("scrolled, a new list") << true << false << false;
    QTest::newRow("scrolled by pixels") << true << true << true;
    QTest::newRow("at the top, the same history") << false << true << false;
}

// A checkpoint brings the counted connection up to date and a new connection
// starts: the user's selection stays on its connection, the rows already
// read stay, and a user reading further down keeps the same rows in view.
void TestFrmStatistics::refreshKeepsSelectionAndScroll()
{
    QFETCH(bool, scrolled);
    QFETCH(bool, sameHistory);
    QFETCH(bool, perPixel);
    // A long list plus one connection still being counted. It has no ending and is newer than all
    // the others, so it is in row 0.
    QList<ConnectionRecord> records = manyConnections(2 * ConnectionListModel::kPageRows + 37);
    ConnectionRecord counted = record(1000, at(2026, 12, 13, 14, 0), 60, 10, 500);
    counted.endedBy.clear();
    records.append(counted);
    HistoryList history(records);
    m_window->setHistory(history);

    QTreeView *view = m_window->PageConnections->LstConnections;
    // Scrolling per pixel lets the top row be cut off, which the refresh must keep as it was.
    view->setVerticalScrollMode(perPixel ? QAbstractItemView::ScrollPerPixel
                                         : QAbstractItemView::ScrollPerItem);
    m_window->showPage(QStringLiteral("PageConnections"));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Scrolling to the bottom fetches a second page, so the refresh must keep more than one page
    // of rows.
    view->scrollToBottom();
    QCoreApplication::processEvents();
    const int fetched = view->model()->rowCount();
    QVERIFY(fetched > ConnectionListModel::kPageRows);
    // From here on every change the model reports must add up.
    QAbstractItemModelTester tester(view->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);

    // When scrolled, row 252 lies two rows below the top row 250; at the top, row 3 is chosen.
    const int chosen = scrolled ? 252 : 3;
    if (scrolled)
        view->scrollTo(view->model()->index(250, 0), QAbstractItemView::PositionAtTop);
    else
        view->scrollToTop();
    if (perPixel)
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + 5);
    const QModelIndex chosenIndex = view->model()->index(chosen, 0);
    // A click rather than a selection set in code, so the selection and the current index both
    // move as they do for a user.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(chosenIndex).center());
    QCOMPARE(view->selectionModel()->selectedRows(), QModelIndexList{chosenIndex});
    const int topRow = view->indexAt({0, 0}).row();
    QCOMPARE(topRow, scrolled ? 250 : 0);
    const int topCut = view->visualRect(view->indexAt({0, 0})).top();
    QCOMPARE(topCut, perPixel ? -5 : 0);
    const QString chosenStart = cell(view, chosen, ConnectionListModel::StartColumn);
    const QString topStart = cell(view, topRow, ConnectionListModel::StartColumn);

    // The counted connection grows to 120 s and 20,00, and a new one starts at 14:30. The new one
    // is the newest, so every old row moves down by one.
    counted.seconds = 120;
    counted.money = 2000;
    counted.balance = 480;
    records.last() = counted;
    records.append(record(1001, at(2026, 12, 13, 14, 30), 5, 1, 479));
    // Whichever way the records arrive, the window must keep the view.
    if (sameHistory) {
        history = HistoryList(records);
        m_window->setHistory(history);
    } else {
        m_window->setConnections(records);
    }

    // One row more than before: the rows already fetched stay, and no page is dropped or read
    // again.
    QCOMPARE(view->model()->rowCount(), fetched + 1);
    QCOMPARE(cell(view, 0, ConnectionListModel::MoneyColumn), QStringLiteral("0,01"));
    QCOMPARE(cell(view, 1, ConnectionListModel::MoneyColumn), QStringLiteral("20,00"));
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().row(), chosen + 1);
    QCOMPARE(cell(view, chosen + 1, ConnectionListModel::StartColumn), chosenStart);
    // The current index follows the selection, so the keyboard continues from the same connection.
    QCOMPARE(view->currentIndex().row(), chosen + 1);
    // Lets the view apply the scroll position it set after the insert before the top row is read.
    QCoreApplication::processEvents();
    if (scrolled) {
        // One row was inserted above, so the same connection is now at topRow + 1, with the same
        // cut.
        QCOMPARE(view->indexAt({0, 0}).row(), topRow + 1);
        QCOMPARE(view->visualRect(view->indexAt({0, 0})).top(), topCut);
        QCOMPARE(cell(view, topRow + 1, ConnectionListModel::StartColumn), topStart);
    } else {
        // At the top the new connection comes into view.
        QCOMPARE(view->verticalScrollBar()->value(), 0);
        QCOMPARE(view->indexAt({0, 0}).row(), 0);
    }
}

void TestFrmStatistics::countedChoicesArriveLate_data()
{
    QTest::addColumn<QString>("inForce");
    QTest::addColumn<QString>("shown");
    QTest::newRow("the entry in force") << "ppp0" << "ppp0";
    QTest::newRow("nothing known yet") << "" << "Запрос к диспетчеру сети...";
}

// The window opens before the network manager has answered: the choice shows
// what it can and takes nothing; the answer fills it without a choice of the
// user's being reported, and the user's next choice is.
void TestFrmStatistics::countedChoicesArriveLate()
{
    QFETCH(QString, inForce);
    QFETCH(QString, shown);
    QComboBox *box = m_window->PageOverview->CboCounted;
    QSignalSpy chosen(m_window, &FrmStatistics::countedChosen);
    // What an earlier opening showed.
    m_window->setCountedChoices({QStringLiteral("Любое соединение"), QStringLiteral("ppp0")}, 0);

    // The pending state disables the box. With a name in force the box shows that name; with none
    // it shows a placeholder.
    m_window->setCountedPending(inForce);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QVERIFY(m_window->PageOverview->GrpCounted->isVisible());
    QVERIFY(!box->isEnabled());
    QCOMPARE(box->currentText().isEmpty() ? box->placeholderText() : box->currentText(), shown);
    // Keys on a disabled box change nothing, so nothing is reported.
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(chosen.count(), 0);

    const QStringList choices{QStringLiteral("Любое соединение"),
                              QStringLiteral("Лимитные соединения"), QStringLiteral("ppp0")};
    // The answer arrives: three choices with index 2 in force. They are filled by code, so
    // countedChosen is not raised.
    m_window->setCountedChoices(choices, 2);
    QCOMPARE(chosen.count(), 0);
    QVERIFY(box->isEnabled());
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->currentIndex(), 2);
    QCOMPARE(box->currentText(), QStringLiteral("ppp0"));

    box->setFocus();
    // Up from index 2 chooses index 1, which is reported once, with its index.
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().first().toInt(), 1);
}

void TestFrmStatistics::chartByDay()
{
    const QList<BarChart::Bar> &bars = m_window->PageOverview->Chart->bars();
    // One bar per day, the oldest first and today last, at index 30.
    QCOMPARE(bars.size(), OverviewPage::kDays);
    // From November 13th to today, December 13th.
    for (int i = 0; i < bars.size(); ++i) {
        const QDate day = QDate(2026, 11, 13).addDays(i);
        QCOMPARE(bars[i].label, QString::number(day.day()));
    }
    QCOMPARE(bars.first().label, QStringLiteral("13"));
    // 13 November plus 17 days is the 30th, and index 18 is 1 December; the labels give only the
    // day of the month.
    QCOMPARE(bars[17].label, QStringLiteral("30"));
    QCOMPARE(bars[18].label, QStringLiteral("1"));
    for (int i = 0; i < bars.size(); ++i) {
        // Index 0 is 13 November (0,28). Index 29 is 12 December, where the connection from 23:50
        // counts in full although it ends after midnight. Index 30 is today, 25,05 + 4,29. The
        // connection of 12 November falls a day before the first bar.
        const qint64 expected = i == 0 ? 28 : i == 29 ? 557 : i == 30 ? 2505 + 429 : 0;
        QCOMPARE(bars[i].value, expected);
    }
    QCOMPARE(bars[30].valueText, QStringLiteral("29,34"));
    QCOMPARE(bars[30].toolTip,
             QStringLiteral("13.12.2026\nДеньги: 29,34\nВремя: 1:30:30\nДанные: 2,50 МБ"));
    // A connection without byte counts gives "0 Б" of data here, not the list's dash.
    QCOMPARE(bars[29].toolTip,
             QStringLiteral("12.12.2026\nДеньги: 5,57\nВремя: 0:20:00\nДанные: 0 Б"));
    // A day without connections still has a tip, with every figure at zero.
    QCOMPARE(bars[5].toolTip,
             QStringLiteral("18.11.2026\nДеньги: 0,00\nВремя: 0:00:00\nДанные: 0 Б"));
}

void TestFrmStatistics::chartByMonth()
{
    // A real click, so the option buttons' exclusivity is tested too.
    QTest::mouseClick(m_window->PageOverview->OptMonths, Qt::LeftButton);
    QVERIFY(m_window->PageOverview->OptMonths->isChecked());
    QVERIFY(!m_window->PageOverview->OptDays->isChecked());
    const QList<BarChart::Bar> bars = m_window->PageOverview->Chart->bars();
    QCOMPARE(bars.size(), OverviewPage::kMonths);
    // January to December of this year; last December is outside.
    const QList<qint64> values{835, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4006 + 28, 557 + 2505 + 429};
    const QLocale russian(QLocale::Russian);
    for (int i = 0; i < bars.size(); ++i) {
        QCOMPARE(bars[i].value, values[i]);
        // The labels must match the Russian locale's short standalone month names.
        QCOMPARE(bars[i].label, russian.standaloneMonthName(i + 1, QLocale::ShortFormat));
    }
    QCOMPARE(bars[11].valueText, QStringLiteral("34,91"));
    QCOMPARE(bars[11].toolTip,
             QStringLiteral("декабрь 2026\nДеньги: 34,91\nВремя: 1:50:30\nДанные: 2,50 МБ"));

    // In English the months are English, the numbers still the locale's.
    m_window->setLanguage(false);
    const QStringList english{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i)
        QCOMPARE(m_window->PageOverview->Chart->bars()[i].label, english[i]);
    // The money keeps the Russian comma, 8,35, because the default locale is still Russian.
    QCOMPARE(m_window->PageOverview->Chart->bars()[0].toolTip,
             QStringLiteral("January 2026\nMoney: 8,35\nTime: 0:30:00\nData: 0 B"));

    // Back to days: the chart has 31 bars again.
    QTest::mouseClick(m_window->PageOverview->OptDays, Qt::LeftButton);
    QCOMPARE(m_window->PageOverview->Chart->bars().size(), OverviewPage::kDays);
}

void TestFrmStatistics::chartDrawsBarsToScale_data()
{
    QTest::addColumn<bool>("months");
    QTest::newRow("days") << false;
    QTest::newRow("months") << true;
}

// Every bar above zero is drawn in the highlight colour, the largest over
// the whole height, the others in proportion; a zero draws nothing.
void TestFrmStatistics::chartDrawsBarsToScale()
{
    QFETCH(bool, months);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    if (months)
        QTest::mouseClick(m_window->PageOverview->OptMonths, Qt::LeftButton);
    BarChart *chart = m_window->PageOverview->Chart;
    // grab paints the chart into a pixmap. The window is shown first so the chart has its laid-out
    // size.
    const QImage image = chart->grab().toImage();
    const QColor highlight = chart->palette().color(QPalette::Highlight);
    qint64 most = 0;
    for (const BarChart::Bar &bar : chart->bars())
        most = std::max(most, bar.value);
    // most is the largest bar: 29,34 by day and 34,91 by month.
    QVERIFY(most > 0);
    for (int i = 0; i < chart->bars().size(); ++i) {
        const QRect column = chart->columnRect(i);
        // A width of at least 4 keeps the centre pixel well inside the bar.
        QVERIFY2(column.width() >= 4, qPrintable(QString::number(column.width())));
        const int height = barHeight(image, column, highlight);
        // The expected height is the column height times the value over the largest value. By day,
        // in a 100-pixel column, 557 against 2934 gives about 19 pixels; a difference of one pixel
        // is allowed for rounding.
        const double expected = column.height() * double(chart->bars()[i].value) / most;
        QVERIFY2(qAbs(height - expected) <= 1.0,
                 qPrintable(QStringLiteral("bar %1: %2 pixels, %3 expected")
                                .arg(i)
                                .arg(height)
                                .arg(expected)));
        // A small value must still draw something, even where its proportion rounds down to
        // nothing.
        if (chart->bars()[i].value > 0)
            QVERIFY(height > 0);
    }
}

// All zeros: no bar, and a text says there were no connections.
void TestFrmStatistics::chartWithoutConnections()
{
    m_clock.setLocalTime(kNow);
    // An empty list still gives 31 bars, all zero.
    m_window->setConnections({});
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    BarChart *chart = m_window->PageOverview->Chart;
    QCOMPARE(chart->bars().size(), OverviewPage::kDays);
    QCOMPARE(chart->emptyText(), QStringLiteral("Соединений не было"));
    const QImage image = chart->grab().toImage();
    const QColor highlight = chart->palette().color(QPalette::Highlight);
    const QColor background = chart->palette().color(QPalette::Window);
    // The text lies in the middle, between the first column's top and the axis.
    const QRect middle(chart->columnRect(0).left(), chart->columnRect(0).top(),
                       chart->columnRect(OverviewPage::kDays - 1).right()
                           - chart->columnRect(0).left(),
                       chart->columnRect(0).height() - 2);
    int drawn = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y) {
        for (int x = middle.left(); x <= middle.right(); ++x) {
            const QColor pixel(image.pixel(x, y));
            // No pixel in the middle has the bar colour; the more than 50 pixels of other colours
            // are the drawn text.
            QVERIFY(pixel != highlight);
            if (pixel != background)
                ++drawn;
        }
    }
    QVERIFY2(drawn > 50, qPrintable(QString::number(drawn)));

    m_clock.setLocalTime(kNow);
    // With the connections back, bars replace the empty text: today's column has a bar.
    m_window->setConnections(history());
    const QImage withBars = m_window->PageOverview->Chart->grab().toImage();
    QVERIFY(barHeight(withBars, chart->columnRect(OverviewPage::kDays - 1), highlight) > 0);
}

void TestFrmStatistics::chartLabelsDoNotCrowd_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("narrow") << 160;
    QTest::newRow("medium") << 360;
    QTest::newRow("wide") << 1200;
}

// Labels written every n-th bar stand apart, and n is the least that does.
void TestFrmStatistics::chartLabelsDoNotCrowd()
{
    QFETCH(int, width);
    // A chart on its own, outside the window, so its width is the row's width.
    BarChart chart;
    QList<BarChart::Bar> bars;
    // Labels run from "1" to "31" and each value equals its day, so the widest label has two
    // digits.
    for (int day = 1; day <= 31; ++day)
        bars.append({QString::number(day), day, QString::number(day), QString()});
    chart.setBars(bars);
    chart.resize(width, 150);
    int widest = 0;
    for (const BarChart::Bar &bar : bars)
        widest = std::max(widest, chart.fontMetrics().horizontalAdvance(bar.label));
    // The column pitch: from the left edge of one column to the left edge of the next, the gap
    // included.
    const double column = double(chart.columnRect(1).left() - chart.columnRect(0).left());
    const int step = chart.labelStep();
    QVERIFY(step >= 1);
    // step columns must hold the widest label. For example, a pitch of 5 pixels and a widest label
    // of 14 pixels need a step of at least 3.
    QVERIFY2(step * column >= widest, qPrintable(QString::number(step)));
    // One step less must not leave room for the label plus two spaces, so the step is no larger
    // than it needs to be.
    if (step > 1)
        QVERIFY2((step - 1) * column < widest + chart.fontMetrics().horizontalAdvance(u' ') * 2,
                 qPrintable(QString::number(step)));
    // At 1200 pixels every day's label fits.
    if (width >= 1200)
        QCOMPARE(step, 1);
}

void TestFrmStatistics::chartToolTip()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    BarChart *chart = m_window->PageOverview->Chart;
    // The last bar, the one before it and the first: today, yesterday and 13 November.
    for (int index : {30, 29, 0}) {
        const QPoint point = chart->columnRect(index).center();
        // A tool-tip help event at the column's centre, the event Qt sends when the pointer rests
        // there.
        QHelpEvent help(QEvent::ToolTip, point, chart->mapToGlobal(point));
        QApplication::sendEvent(chart, &help);
        // QTRY polls, since the tip may show only after the event returns.
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), chart->bars()[index].toolTip);
        QCOMPARE(chart->barAt(point), index);
    }
    // Left of the first bar there is none.
    const QPoint outside(chart->columnRect(0).left() - 2, chart->columnRect(0).center().y());
    QCOMPARE(chart->barAt(outside), -1);
    QHelpEvent help(QEvent::ToolTip, outside, chart->mapToGlobal(outside));
    QApplication::sendEvent(chart, &help);
    // A tip already showing must hide when the pointer rests over no bar.
    QTRY_VERIFY(!QToolTip::isVisible());
}

QStringList TestFrmStatistics::shownTexts() const
{
    // Gathers the titles, captions, field contents and placeholders, the list's headings, the
    // chart's empty text and every bar's label and tip. The list's cells are left out, since they
    // hold connection and operator names as recorded.
    QStringList texts{m_window->windowTitle()};
    for (const QLabel *label : m_window->findChildren<QLabel *>())
        texts << label->text();
    for (const QAbstractButton *button : m_window->findChildren<QAbstractButton *>())
        texts << button->text();
    for (const QGroupBox *box : m_window->findChildren<QGroupBox *>())
        texts << box->title();
    for (const QLineEdit *field : m_window->findChildren<QLineEdit *>())
        texts << field->text() << field->placeholderText();
    for (int column = 0; column < m_window->PageConnections->LstConnections->model()->columnCount(); ++column)
        texts << heading(m_window->PageConnections->LstConnections, column);
    texts << m_window->PageOverview->Chart->emptyText();
    for (const BarChart::Bar &bar : m_window->PageOverview->Chart->bars())
        texts << bar.label << bar.toolTip;
    return texts;
}

// Every caption of the table reaches its widget in both languages, back and
// forth.
void TestFrmStatistics::languages()
{
    // False, true, false: going from English to Russian and back again checks both directions of
    // the switch.
    for (bool russian : {false, true, false}) {
        m_window->setLanguage(russian);
        QCOMPARE(m_window->isRussian(), russian);
        checkCaptions(m_window, FrmStatistics::Captions, russian);
        checkCaptions(m_window->PageOverview, OverviewPage::Captions, russian);
        checkCaptions(m_window->PageConnections, ConnectionsPage::Captions, russian);
        checkCaptions(m_window->PageMobile, MobilePage::Captions, russian);
        checkCaptions(m_window->PageMobile->Mobile, FrmMobile::Captions, russian);
        checkCaptions(m_window->PageApplications, ApplicationsPage::Captions, russian);
        checkCaptions(m_window, CsvFile::Captions, russian);
        // A failure here would repeat for every text below, so the loop stops.
        if (QTest::currentTestFailed())
            return;
        // The automatic modem entry also follows the language, though it is a list item and not a
        // caption.
        QCOMPARE(m_window->PageMobile->Mobile->CboModem->itemText(0),
                 russian ? QStringLiteral("Автоматически") : QStringLiteral("Automatic"));
        // Each shown text is in the language alone: by day and by month, no
        // Russian word in English and no Latin letter in Russian.
        static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
        // Both chart modes, since the labels and tips of days differ from those of months.
        for (bool months : {false, true}) {
            (months ? m_window->PageOverview->OptMonths : m_window->PageOverview->OptDays)->click();
            for (const QString &text : shownTexts()) {
                if (russian)
                    QVERIFY2(!text.contains(latin), qPrintable(text));
                else
                    QVERIFY2(!hasCyrillic(text), qPrintable(text));
            }
        }
    }
}

void TestFrmStatistics::exportCsv_data()
{
    QTest::addColumn<QString>("answer"); // relative to a temporary folder; empty: Cancel
    QTest::addColumn<bool>("existing");  // a file of that name is there already
    QTest::addColumn<bool>("written");
    QTest::newRow("a new file") << "history.csv" << false << true;
    QTest::newRow("a file replaced") << "history.csv" << true << true;
    QTest::newRow("a name with blanks and Cyrillic") << "моя история.csv" << false << true;
    QTest::newRow("cancelled") << "" << false << false;
    QTest::newRow("a missing folder") << "missing/history.csv" << false << false;
}

void TestFrmStatistics::exportCsv()
{
    QFETCH(QString, answer);
    QFETCH(bool, existing);
    QFETCH(bool, written);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // An empty answer means the fake dialog returns no name, as Cancel would.
    const QString path = answer.isEmpty() ? QString() : dir.filePath(answer);
    if (existing) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // An old file of 5000 bytes; an export that left any of them in place would not compare
        // equal.
        old.write(QByteArray(5000, 'x'));
    }
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // The fake dialog answers its next question with this path.
    FileDialog::setNextFileName(path);
    QTest::mouseClick(m_window->PageConnections->CmdExport, Qt::LeftButton);

    // The filter was asked for exactly once.
    QCOMPARE(FileDialog::askedFilters(),
             QStringList{QStringLiteral("Файлы CSV (*.csv);;Все файлы (*)")});
    if (written) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The newest first, as the list shows them.
        QCOMPARE(file.readAll(), historyCsv(history()));
        QVERIFY(MessageBox::shown().isEmpty());
    } else {
        // Nothing was written: the folder is empty, and for the missing folder not even the folder
        // was made.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        if (answer.isEmpty()) {
            QVERIFY(MessageBox::shown().isEmpty());
        } else {
            // A failed write shows one warning that names the path; Cancel shows none.
            QCOMPARE(MessageBox::shown().size(), 1);
            QCOMPARE(MessageBox::shown()[0].icon, QMessageBox::Warning);
            QCOMPARE(MessageBox::shown()[0].title, QStringLiteral("Статистика"));
            QCOMPARE(MessageBox::shown()[0].text,
                     QStringLiteral("Не удалось записать файл\n") + path);
        }
    }

    // The English filter in English.
    m_window->setLanguage(false);
    // An empty name cancels again, so only the filter is recorded.
    FileDialog::setNextFileName(QString());
    QTest::mouseClick(m_window->PageConnections->CmdExport, Qt::LeftButton);
    QCOMPARE(FileDialog::askedFilters().last(), QStringLiteral("CSV files (*.csv);;All files (*)"));
}

// The real dialog: a save dialog over the window, the CSV filter first,
// kalvine-history.csv suggested in the folder of the last export.
void TestFrmStatistics::exportOffersTheSaveDialog()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // A first export through the fake sets the folder the real dialog will open in.
    FileDialog::setNextFileName(dir.filePath(QStringLiteral("first.csv")));
    QTest::mouseClick(m_window->PageConnections->CmdExport, Qt::LeftButton);
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("first.csv"))));

    QFileDialog *seen = nullptr;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QStringList filters;
    QStringList selected;
    QWidget *parent = nullptr;
    // Runs in the modal dialog's own event loop, once the click has opened it. It notes what the
    // dialog offers and rejects it, so the click returns.
    QTimer::singleShot(0, this, [&] {
        seen = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!seen)
            return;
        mode = seen->acceptMode();
        filters = seen->nameFilters();
        selected = seen->selectedFiles();
        parent = seen->parentWidget();
        seen->reject();
    });
    QTest::mouseClick(m_window->PageConnections->CmdExport, Qt::LeftButton);
    // A null here means no modal file dialog was up when the timer fired.
    QVERIFY(seen);
    QCOMPARE(parent, m_window);
    QCOMPARE(mode, QFileDialog::AcceptSave);
    QCOMPARE(filters, (QStringList{QStringLiteral("Файлы CSV (*.csv)"),
                                   QStringLiteral("Все файлы (*)")}));
    // The default name is suggested in the folder of first.csv.
    QCOMPARE(selected, QStringList{dir.filePath(QStringLiteral("kalvine-history.csv"))});
    // The rejected dialog wrote nothing.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("first.csv")});
}

void TestFrmStatistics::warnBelow_data()
{
    QTest::addColumn<std::optional<qint64>>("before");
    QTest::addColumn<QString>("typed"); // over the whole field
    QTest::addColumn<bool>("reported");
    QTest::addColumn<std::optional<qint64>>("after");
    QTest::addColumn<QString>("shown");
    // off means no warning level is set.
    const std::optional<qint64> off;
    // Amounts are in hundredths: 12,5 is 1250, and it is shown with two decimals.
    QTest::newRow("comma") << off << "12,5" << true << std::optional<qint64>(1250) << "12,50";
    QTest::newRow("point") << off << "7.05" << true << std::optional<qint64>(705) << "7,05";
    QTest::newRow("whole roubles") << off << "10" << true << std::optional<qint64>(1000) << "10,00";
    QTest::newRow("kopecks alone") << off << ",5" << true << std::optional<qint64>(50) << "0,50";
    QTest::newRow("zero") << off << "0" << true << std::optional<qint64>(0) << "0,00";
    // Keys other than digits and a separator are refused as they are typed, which leaves "3,75",
    // so 375.
    QTest::newRow("letters and signs refused")
        << off << "-a3b,+7x5" << true << std::optional<qint64>(375) << "3,75";
    // The field takes no third decimal: the 9 is dropped, giving 1,23 rather than the 1,24 that
    // rounding would give.
    QTest::newRow("a third decimal refused")
        << off << "1,239" << true << std::optional<qint64>(123) << "1,23";
    // Clearing a level that was set turns it off, which is a change and is reported.
    QTest::newRow("cleared: off") << std::optional<qint64>(1000) << "" << true << off << "";
    // 10,0 is the 1000 already set, so nothing is reported, but the field is rewritten as 10,00.
    QTest::newRow("the same amount") << std::optional<qint64>(1000) << "10,0" << false
                                     << std::optional<qint64>(1000) << "10,00";
    // A lone comma is no amount; the field goes back to the last level and nothing is reported.
    QTest::newRow("a lone comma gives the last back")
        << std::optional<qint64>(1000) << "," << false << std::optional<qint64>(1000) << "10,00";
    QTest::newRow("off stays off") << off << "" << false << off << "";
}

// Typed over the whole field and ended by Enter.
void TestFrmStatistics::warnBelow()
{
    QFETCH(std::optional<qint64>, before);
    QFETCH(QString, typed);
    QFETCH(bool, reported);
    QFETCH(std::optional<qint64>, after);
    QFETCH(QString, shown);
    // The hang-up flag is true, so the report's second argument shows that the flag comes through
    // unchanged.
    m_window->setLimits(before, true);
    QSignalSpy spy(m_window, &FrmStatistics::limitsChanged);
    QLineEdit *field = m_window->PageOverview->TxtWarn;
    // Ctrl+A and Backspace empty the field through keys, as a user would.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, typed);
    // Return ends the edit.
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(spy.count(), reported ? 1 : 0);
    if (reported) {
        QCOMPARE(spy[0][0].value<std::optional<qint64>>(), after);
        QCOMPARE(spy[0][1].toBool(), true);
    }
    QCOMPARE(m_window->warnBelow(), after);
    QCOMPARE(field->text(), shown);
}

// Clicking elsewhere ends the edit as Enter does.
void TestFrmStatistics::warnBelowWhenLeavingTheField()
{
    m_window->setLimits(std::nullopt, false);
    m_window->show();
    // Active, not just exposed, since focus moves only within the active window.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QSignalSpy spy(m_window, &FrmStatistics::limitsChanged);
    m_window->PageOverview->TxtWarn->setFocus();
    QTRY_VERIFY(m_window->PageOverview->TxtWarn->hasFocus());
    QTest::keyClicks(m_window->PageOverview->TxtWarn, QStringLiteral("25"));
    // Focus leaving the field ends the edit. The report comes from the focus-out, so the test
    // waits for it.
    m_window->PageOverview->TxtDataWarn->setFocus();
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy[0][0].value<std::optional<qint64>>(), std::optional<qint64>(2500));
    // The hang-up flag false from setLimits is carried into the report.
    QCOMPARE(spy[0][1].toBool(), false);
    QCOMPARE(m_window->PageOverview->TxtWarn->text(), QStringLiteral("25,00"));
}

void TestFrmStatistics::hangUpAtZero()
{
    m_window->setLimits(750, false);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QSignalSpy spy(m_window, &FrmStatistics::limitsChanged);
    QCheckBox *box = m_window->PageOverview->ChkHangUp;
    // Two clicks check and uncheck the box; each is reported with the level unchanged at 750.
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy[0][0].value<std::optional<qint64>>(), std::optional<qint64>(750));
    QCOMPARE(spy[0][1].toBool(), true);
    QCOMPARE(spy[1][0].value<std::optional<qint64>>(), std::optional<qint64>(750));
    QCOMPARE(spy[1][1].toBool(), false);
    QVERIFY(!m_window->hangUpAtZero());
}

void TestFrmStatistics::setLimitsRaisesNoSignal()
{
    QSignalSpy spy(m_window, &FrmStatistics::limitsChanged);
    m_window->setLimits(123456, true);
    // The field shows the amount without a group separator: 1234,56, not 1 234,56.
    QCOMPARE(m_window->PageOverview->TxtWarn->text(), QStringLiteral("1234,56"));
    QVERIFY(m_window->PageOverview->ChkHangUp->isChecked());
    QCOMPARE(m_window->warnBelow(), std::optional<qint64>(123456));
    QVERIFY(m_window->hangUpAtZero());
    m_window->setLimits(std::nullopt, false);
    QCOMPARE(m_window->PageOverview->TxtWarn->text(), QString());
    QVERIFY(!m_window->PageOverview->ChkHangUp->isChecked());
    QCOMPARE(m_window->warnBelow(), std::nullopt);
    // None of these calls raised limitsChanged.
    QCOMPARE(spy.count(), 0);
}

void TestFrmStatistics::countedModem_data()
{
    QTest::addColumn<Modems::Modem>("counted");
    QTest::addColumn<QString>("russian");
    QTest::addColumn<QString>("english");
    using R = Modems::Registration;
    // Of a set of technologies one is named: LTE, over UMTS and GSM.
    QTest::newRow("home")
        << modem(QStringLiteral("MTS RUS"), QStringLiteral("25001"), R::Home,
                 Modems::Lte | Modems::Umts | Modems::Gsm, 75)
        << "MTS RUS, домашняя сеть, LTE, сигнал 75 %" << "MTS RUS, home network, LTE, signal 75 %";
    // HSPA, over UMTS; the signal is at 100 %.
    QTest::newRow("roaming")
        << modem(QStringLiteral("Vodafone"), QStringLiteral("26202"), R::Roaming,
                 Modems::Hspa | Modems::Umts, 100)
        << "Vodafone, роуминг, HSPA, сигнал 100 %" << "Vodafone, roaming, HSPA, signal 100 %";
    // A network that gives no name is told by its code.
    QTest::newRow("searching, the operator's code")
        << modem(QString(), QStringLiteral("25002"), R::Searching, Modems::Edge, 12)
        << "25002, поиск сети, EDGE, сигнал 12 %" << "25002, searching, EDGE, signal 12 %";
    // With no name, no code and no technology, only the registration and the signal remain.
    QTest::newRow("no network, nothing known")
        << modem(QString(), QString(), R::None, 0, 0) << "нет сети, сигнал 0 %"
        << "no network, signal 0 %";
}

// A user without a modem sees no modem's frame; with one, the frame says
// where it is registered, in the window's language.
void TestFrmStatistics::countedModem()
{
    QFETCH(Modems::Modem, counted);
    QFETCH(QString, russian);
    QFETCH(QString, english);
    m_window->showPage(QStringLiteral("PageMobile"));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // init set no modem, so the frame is hidden.
    QVERIFY(!m_window->PageMobile->GrpModem->isVisible());

    // A modem shows the frame and its text at once.
    m_window->setCountedModem(counted);
    QVERIFY(m_window->PageMobile->GrpModem->isVisible());
    QCOMPARE(m_window->PageMobile->GrpModem->title(), QStringLiteral("Модем"));
    QCOMPARE(m_window->PageMobile->LblModem->text(), russian);
    m_window->setLanguage(false);
    QCOMPARE(m_window->PageMobile->GrpModem->title(), QStringLiteral("Modem"));
    QCOMPARE(m_window->PageMobile->LblModem->text(), english);
    m_window->setLanguage(true);
    QCOMPARE(m_window->PageMobile->LblModem->text(), russian);

    // nullopt hides the frame again.
    m_window->setCountedModem(std::nullopt);
    QVERIFY(!m_window->PageMobile->GrpModem->isVisible());
    // Gone while in English, back in Russian: the text is of the language
    // in force when it comes back.
    m_window->setLanguage(false);
    m_window->setLanguage(true);
    m_window->setCountedModem(counted);
    QCOMPARE(m_window->PageMobile->LblModem->text(), russian);
}

void TestFrmStatistics::openMobile()
{
    // The Mobile page shows the button that opens the Mobile window, and a click on it opens the
    // window, as the user does.
    m_window->showPage(QStringLiteral("PageMobile"));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QVERIFY(m_window->PageMobile->CmdMobile->isVisible());
    QTest::mouseClick(m_window->PageMobile->CmdMobile, Qt::LeftButton);
    QVERIFY(m_window->PageMobile->Mobile->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(m_window->PageMobile->Mobile));
}

void TestFrmStatistics::typeOver(QLineEdit *field, const QString &text)
{
    // Focus comes first so the keys reach the field; the keys pass through the field's checks and
    // marks, as a user's typing would.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

namespace {

// Three fixed modem identifiers; lists show each one by its first eight characters.
const QString kModemA = QStringLiteral("aaaa1111bbbb2222cccc3333dddd4444eeee5555");
const QString kModemB = QStringLiteral("bbbb9999cccc8888dddd7777eeee6666ffff0000");
const QString kModemC = QStringLiteral("cccc0000dddd1111eeee2222ffff3333aaaa4444");

// A modem at home, the only one there is in most tests.
Modems::Modem modemA()
{
    // Signal 80, LTE.
    return modem(QStringLiteral("MTS RUS"), QStringLiteral("25001"), Modems::Registration::Home,
                 Modems::Lte, 80, kModemA);
}

// Prices are in hundredths and the allowance is in megabytes; an empty modem means automatic.
MobilePlan plan(std::optional<qint64> homePerMB, std::optional<qint64> roamingPerHour,
                std::optional<qint64> roamingPerMB, std::optional<qint64> allowanceMB,
                const QString &modem = QString())
{
    MobilePlan p;
    p.homePerMB = homePerMB;
    p.roamingPerHour = roamingPerHour;
    p.roamingPerMB = roamingPerMB;
    p.allowanceMB = allowanceMB;
    p.modem = modem;
    return p;
}

} // namespace

// The plan set is what the Mobile window shows, in the program's money, and
// setting it reports nothing; the window can be opened with no modem at all.
void TestFrmStatistics::mobileFieldsShowThePlan()
{
    QSignalSpy changed(m_window, &FrmStatistics::mobilePlanChanged);
    // The modem is known, so the chosen one shows under its operator.
    m_window->setModems({modemA()});
    m_window->setMobilePlan(plan(150, 12050, 5, 2048, kModemA));
    openMobile();
    FrmMobile *mobile = m_window->PageMobile->Mobile;
    QCOMPARE(mobile->windowTitle(), QStringLiteral("Мобильный тариф"));
    // 150 hundredths show as 1,50, 12050 as 120,50 and 5 as 0,05; the allowance is whole
    // megabytes.
    QCOMPARE(mobile->TxtHomePerMB->text(), QStringLiteral("1,50"));
    QCOMPARE(mobile->TxtRoamingPerHour->text(), QStringLiteral("120,50"));
    QCOMPARE(mobile->TxtRoamingPerMB->text(), QStringLiteral("0,05"));
    QCOMPARE(mobile->TxtAllowanceMB->text(), QStringLiteral("2048"));
    QCOMPARE(mobile->CboModem->currentData().toString(), kModemA);
    // The operator's name, a dash, and the identifier's first eight characters.
    QCOMPARE(mobile->CboModem->currentText(), QStringLiteral("MTS RUS — aaaa1111"));
    QCOMPARE(m_window->mobilePlan(), plan(150, 12050, 5, 2048, kModemA));

    // Nothing set: empty fields that say so, and the automatic modem.
    m_window->setMobilePlan({});
    for (QLineEdit *field : {mobile->TxtHomePerMB, mobile->TxtRoamingPerHour,
                             mobile->TxtRoamingPerMB}) {
        QCOMPARE(field->text(), QString());
        QCOMPARE(field->placeholderText(), QStringLiteral("не задана"));
    }
    QCOMPARE(mobile->TxtAllowanceMB->text(), QString());
    QCOMPARE(mobile->CboModem->currentIndex(), 0);
    QCOMPARE(mobile->CboModem->currentText(), QStringLiteral("Автоматически"));
    QCOMPARE(changed.count(), 0);
}

void TestFrmStatistics::mobileEdit_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("invalid"); // marked while typed
    QTest::addColumn<std::optional<MobilePlan>>("reported");
    QTest::addColumn<QString>("shown"); // after OK

    // Set: 1,50 a megabyte at home, 1000 MB free; no roaming prices.
    const MobilePlan before = plan(150, std::nullopt, std::nullopt, 1000);
    const std::optional<MobilePlan> none;
    // Returns the plan set before with one member replaced, reached through a pointer to that
    // member, as the expected report.
    auto with = [&](std::optional<qint64> MobilePlan::*value, std::optional<qint64> to) {
        MobilePlan p = before;
        p.*value = to;
        return std::optional<MobilePlan>(p);
    };
    const auto home = &MobilePlan::homePerMB;
    const auto hour = &MobilePlan::roamingPerHour;
    const auto roamMB = &MobilePlan::roamingPerMB;
    const auto free = &MobilePlan::allowanceMB;
    QTest::newRow("home price, comma") << "TxtHomePerMB" << "2,5" << false << with(home, 250)
                                       << "2,50";
    QTest::newRow("roaming hour, point")
        << "TxtRoamingPerHour" << "120.5" << false << with(hour, 12050) << "120,50";
    QTest::newRow("roaming megabyte, kopecks alone")
        << "TxtRoamingPerMB" << ",75" << false << with(roamMB, 75) << "0,75";
    QTest::newRow("roaming hour free") << "TxtRoamingPerHour" << "0" << false << with(hour, 0)
                                       << "0,00";
    // The Mobile window rounds a third decimal: 1,239 becomes 1,24, that is 124.
    QTest::newRow("a third decimal rounds")
        << "TxtRoamingPerMB" << "1,239" << false << with(roamMB, 124) << "1,24";
    // Blanks around the number are trimmed.
    QTest::newRow("blanks around") << "TxtHomePerMB" << " 3 " << false << with(home, 300)
                                   << "3,00";
    QTest::newRow("home price cleared: not set")
        << "TxtHomePerMB" << "" << false << with(home, std::nullopt) << "";
    // 1.5 is the 150 already set, so nothing is reported although the text differs; after OK it
    // shows as 1,50.
    QTest::newRow("the same price written otherwise")
        << "TxtHomePerMB" << "1.5" << false << none << "1,50";
    QTest::newRow("allowance") << "TxtAllowanceMB" << "3000" << false << with(free, 3000)
                               << "3000";
    QTest::newRow("allowance cleared") << "TxtAllowanceMB" << "" << false
                                       << with(free, std::nullopt) << "";
    // Refused: the field stays as it was.
    QTest::newRow("negative price") << "TxtHomePerMB" << "-2,00" << true << none << "1,50";
    QTest::newRow("letters") << "TxtRoamingPerMB" << "abc" << true << none << "";
    QTest::newRow("a lone comma") << "TxtRoamingPerHour" << "," << true << none << "";
    QTest::newRow("two separators") << "TxtHomePerMB" << "1,5.0" << true << none << "1,50";
    QTest::newRow("grouped digits") << "TxtHomePerMB" << "1 000" << true << none << "1,50";
    // 999999,99 is 99 999 999 hundredths, the largest price taken.
    QTest::newRow("a price at the most")
        << "TxtRoamingPerHour" << "999999,99" << false << with(hour, 99'999'999) << "999999,99";
    // 1 000 000 is past the largest price and is refused.
    QTest::newRow("a price beyond the most")
        << "TxtRoamingPerHour" << "1000000" << true << none << "";
    QTest::newRow("a price that cost nothing")
        << "TxtHomePerMB" << "9999999999,99" << true << none << "1,50";
    QTest::newRow("allowance at the most")
        << "TxtAllowanceMB" << "999999999" << false << with(free, 999'999'999) << "999999999";
    QTest::newRow("negative allowance") << "TxtAllowanceMB" << "-5" << true << none << "1000";
    QTest::newRow("allowance with a fraction")
        << "TxtAllowanceMB" << "1,5" << true << none << "1000";
    // Ten digits are more than the nine the allowance takes.
    QTest::newRow("allowance beyond nine digits")
        << "TxtAllowanceMB" << "1000000000" << true << none << "1000";
}

// The user types over one field and presses OK: the plan is reported once,
// in kopecks and megabytes, when it changed; a refused text is marked while
// it stands and changes nothing.
void TestFrmStatistics::mobileEdit()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(bool, invalid);
    QFETCH(std::optional<MobilePlan>, reported);
    QFETCH(QString, shown);
    // The same plan that the rows' expectations start from.
    const MobilePlan before = plan(150, std::nullopt, std::nullopt, 1000);
    m_window->setMobilePlan(before);
    QSignalSpy changed(m_window, &FrmStatistics::mobilePlanChanged);
    openMobile();
    FrmMobile *mobile = m_window->PageMobile->Mobile;
    auto *edit = mobile->findChild<QLineEdit *>(field);
    QVERIFY(edit);
    // The text colour before typing, to tell whether the field is marked.
    const QColor normal = edit->palette().color(QPalette::Text);
    typeOver(edit, typed);
    QCOMPARE(edit->text(), typed);
    // A refused text is marked at once: its colour changes and a tool tip explains what is needed.
    QCOMPARE(mobile->isInvalid(edit), invalid);
    QCOMPARE(edit->palette().color(QPalette::Text) != normal, invalid);
    QCOMPARE(edit->toolTip().isEmpty(), !invalid);

    // Return presses OK.
    QTest::keyClick(edit, Qt::Key_Return);
    if (invalid) {
        // OK refused: a box names the field, the dialog stays with the
        // field focused; Cancel then leaves the plan as it was.
        QVERIFY(mobile->isVisible());
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown()[0].icon, QMessageBox::Warning);
        // The label of field TxtX is LblX. The box's text starts with that label less its last
        // character, then the typed text in «».
        const QString label = mobile->findChild<QLabel *>(QLatin1String("Lbl") + field.mid(3))->text();
        QVERIFY2(MessageBox::shown()[0].text.startsWith(label.chopped(1) + QStringLiteral(" «")
                                                         + typed + u'»'),
                 qPrintable(MessageBox::shown()[0].text));
        // The refused field gets the focus back with its text selected, ready to be typed over.
        QCOMPARE(QApplication::focusWidget(), edit);
        QCOMPARE(edit->selectedText(), typed);
        // Cancel throws the refused text away.
        QTest::mouseClick(mobile->CmdCancel, Qt::LeftButton);
    } else {
        QVERIFY(MessageBox::shown().isEmpty());
    }
    QVERIFY(!mobile->isVisible());
    QCOMPARE(changed.count(), reported ? 1 : 0);
    if (reported) {
        QCOMPARE(changed[0][0].value<MobilePlan>(), *reported);
        QCOMPARE(m_window->mobilePlan(), *reported);
    } else {
        QCOMPARE(m_window->mobilePlan(), before);
    }
    // After OK or Cancel the field shows the plan in force, formatted, and the mark is gone.
    QCOMPARE(edit->text(), shown);
    QVERIFY(!mobile->isInvalid(edit));
    QCOMPARE(edit->palette().color(QPalette::Text), normal);
}

// OK takes nothing while any field is refused, and names the first refused
// one in the window's language; mended, OK takes every field.
void TestFrmStatistics::mobileRefusedFieldStopsOk()
{
    // 6000 is 60,00 an hour when roaming.
    m_window->setMobilePlan(plan(150, 6000, std::nullopt, std::nullopt));
    // English first, so the box and the tool tips are checked in both languages.
    m_window->setLanguage(false);
    QSignalSpy changed(m_window, &FrmStatistics::mobilePlanChanged);
    openMobile();
    FrmMobile *mobile = m_window->PageMobile->Mobile;
    typeOver(mobile->TxtHomePerMB, QStringLiteral("-1"));
    // 2.40 is accepted; it becomes 240 once OK goes through.
    typeOver(mobile->TxtRoamingPerMB, QStringLiteral("2.40"));
    typeOver(mobile->TxtAllowanceMB, QStringLiteral("lots"));
    QVERIFY(mobile->isInvalid(mobile->TxtHomePerMB));
    QVERIFY(!mobile->isInvalid(mobile->TxtRoamingPerMB));
    // The tool tips use the English number style for the range.
    QCOMPARE(mobile->TxtHomePerMB->toolTip(),
             QStringLiteral("An amount from 0 to 999,999.99 is needed, such as 1.50."));
    QCOMPARE(mobile->TxtAllowanceMB->toolTip(),
             QStringLiteral("A whole number of megabytes from 0 to 999,999,999 is needed."));

    // With two fields refused, OK takes nothing and names only the first, the home price.
    QTest::mouseClick(mobile->CmdOK, Qt::LeftButton);
    QVERIFY(mobile->isVisible());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown()[0].title, QStringLiteral("Mobile plan"));
    QCOMPARE(MessageBox::shown()[0].text,
             QStringLiteral("Price of a megabyte at home \"-1\"\n"
                            "An amount from 0 to 999,999.99 is needed, such as 1.50.\n"
                            "Mend the field or clear it."));

    m_window->setLanguage(true);
    // The home price is mended: 1,5 is the same 150 as before.
    typeOver(mobile->TxtHomePerMB, QStringLiteral("1,5"));
    // Switching the language translated again the tip of the field still refused, with Russian
    // grouping.
    QCOMPARE(mobile->TxtAllowanceMB->toolTip(),
             "Нужно целое число мегабайт от 0 до 999" + kNbsp + "999" + kNbsp + "999.");
    QTest::mouseClick(mobile->CmdOK, Qt::LeftButton);
    QVERIFY(mobile->isVisible());
    QCOMPARE(MessageBox::shown().size(), 2);
    QCOMPARE(MessageBox::shown()[1].title, QStringLiteral("Мобильный тариф"));
    QCOMPARE(MessageBox::shown()[1].text,
             "Бесплатных мегабайт за расчетный период «lots»\nНужно целое число мегабайт от 0 до 999"
                 + kNbsp + "999" + kNbsp + "999.\nИсправьте поле или очистите его.");
    // The remaining refused field, the allowance, gets the focus.
    QCOMPARE(QApplication::focusWidget(), mobile->TxtAllowanceMB);

    // Mended, the mark goes and OK takes all.
    typeOver(mobile->TxtAllowanceMB, QStringLiteral("500"));
    QVERIFY(!mobile->isInvalid(mobile->TxtAllowanceMB));
    QCOMPARE(mobile->TxtAllowanceMB->toolTip(), QString());
    QTest::mouseClick(mobile->CmdOK, Qt::LeftButton);
    QVERIFY(!mobile->isVisible());
    QCOMPARE(changed.count(), 1);
    // OK takes all the fields at once: 150 and 6000 kept, 240 and 500 new.
    QCOMPARE(changed[0][0].value<MobilePlan>(), plan(150, 6000, 240, 500));
    QCOMPARE(mobile->TxtHomePerMB->text(), QStringLiteral("1,50"));
}

// An empty list has nothing to export: the button is off until a
// connection is listed, and off again when the list empties.
void TestFrmStatistics::exportIsOffWhileTheListIsEmpty()
{
    // init listed seven connections, so export starts enabled.
    QVERIFY(m_window->PageConnections->CmdExport->isEnabled());
    m_window->setConnections({});
    QVERIFY(!m_window->PageConnections->CmdExport->isEnabled());
    // One record is enough.
    m_window->setConnections(shuffled().mid(0, 1));
    QVERIFY(m_window->PageConnections->CmdExport->isEnabled());
}

// Esc on the counted connection's open list closes the list and leaves the
// window (and the keyboard) where they were; the next Esc closes the window.
void TestFrmStatistics::escapeOnAnOpenListClosesTheListOnly()
{
    // Two choices with the first in force, and no pending state.
    m_window->setCountedChoices({QStringLiteral("eth0"), QStringLiteral("wlan0")}, 0);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QComboBox *box = m_window->PageOverview->CboCounted;
    box->setFocus();
    // The list is opened by code; Esc goes to the active popup, which is the list.
    box->showPopup();
    QTRY_VERIFY(box->view()->isVisible());
    QWidget *popup = QApplication::activePopupWidget();
    QVERIFY(popup);
    QTest::keyClick(popup, Qt::Key_Escape);
    QTRY_VERIFY(!box->view()->isVisible());
    QVERIFY(m_window->isVisible());
    // The choice stays as it was.
    QCOMPARE(box->currentIndex(), 0);

    // With the list closed, the same key reaches the window, which closes.
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(!m_window->isVisible());
}

// The window opens with its tabs focused, so Ctrl+Tab turns the page at once.
void TestFrmStatistics::opensWithTheKeyboardOnItsTabs()
{
    m_window->showPage(QStringLiteral("PageOverview"));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    // Focus starts on the tab bar, not on a page's first field.
    QCOMPARE(QApplication::focusWidget(), m_window->Pages->tabBar());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    // Ctrl+Tab moves to the next page, from the overview to the connections.
    QCOMPARE(m_window->currentPage(), QStringLiteral("PageConnections"));
}

// Enter on a focused button presses it, as Space does: Export asks where to
// save, Close closes.
void TestFrmStatistics::enterPressesTheFocusedButton()
{
    m_window->showPage(QStringLiteral("PageConnections"));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    auto *exportButton = m_window->PageConnections->findChild<QPushButton *>(QStringLiteral("CmdExport"));
    QVERIFY(exportButton);
    exportButton->setFocus();
    // The fake dialog returns no name, as Cancel would, so the window stays.
    FileDialog::setNextFileName(QString());
    QTest::keyClick(exportButton, Qt::Key_Return);
    // The dialog was asked once, so Return pressed Export.
    QCOMPARE(FileDialog::askedFilters().size(), 1);
    QVERIFY(m_window->isVisible());

    m_window->CmdClose->setFocus();
    // Keypad Enter is a different key from Return and carries the keypad modifier; it presses the
    // button too.
    QTest::keyClick(m_window->CmdClose, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!m_window->isVisible());
}

// A place stored on a larger monitor, partly off this one: the window opens
// wholly inside the work area.
void TestFrmStatistics::storedPlaceOffTheWorkAreaIsPulledIn()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // 700 by 500, starting 300 from the right and 200 from the bottom, so 400 and 300 pixels hang
    // outside.
    const QRect stored(area.right() - 300, area.bottom() - 200, 700, 500);
    // The place is stored in twips; the conversion turns the pixel rectangle into the stored form.
    m_window->setPlace({QRect(Twips::fromPixels(stored.x()), Twips::fromPixels(stored.y()),
                              Twips::fromPixels(stored.width()), Twips::fromPixels(stored.height())),
                        QStringLiteral("PageOverview")});
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // QTRY, since the window system may place the frame after show returns.
    QTRY_VERIFY2(area.contains(m_window->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 outside %5x%6")
                                .arg(m_window->frameGeometry().x())
                                .arg(m_window->frameGeometry().y())
                                .arg(m_window->frameGeometry().width())
                                .arg(m_window->frameGeometry().height())
                                .arg(area.width())
                                .arg(area.height())));
}

void TestFrmStatistics::mobileDismissed_data()
{
    // 0 is Cancel, 1 is Esc in a field, 2 is closing the window.
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("the close box") << 2;
}

// Edits thrown away report nothing, and the window opens again on the plan
// set.
void TestFrmStatistics::mobileDismissed()
{
    QFETCH(int, how);
    m_window->setModems({modemA()});
    m_window->setMobilePlan(plan(150, std::nullopt, 300, 1000));
    QSignalSpy changed(m_window, &FrmStatistics::mobilePlanChanged);
    openMobile();
    FrmMobile *mobile = m_window->PageMobile->Mobile;
    // Three edits, one of them refused, and another modem: all must be thrown away.
    typeOver(mobile->TxtHomePerMB, QStringLiteral("9"));
    typeOver(mobile->TxtRoamingPerHour, QStringLiteral("-1"));
    typeOver(mobile->TxtAllowanceMB, QString());
    mobile->CboModem->setCurrentIndex(1);
    if (how == 0)
        QTest::mouseClick(mobile->CmdCancel, Qt::LeftButton);
    else if (how == 1)
        QTest::keyClick(mobile->TxtHomePerMB, Qt::Key_Escape);
    else
        QVERIFY(mobile->close());
    QVERIFY(!mobile->isVisible());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_window->mobilePlan(), plan(150, std::nullopt, 300, 1000));

    openMobile();
    // Reopened, the fields show the plan set, not the edits, and the refused mark is gone.
    QCOMPARE(mobile->TxtHomePerMB->text(), QStringLiteral("1,50"));
    QCOMPARE(mobile->TxtRoamingPerHour->text(), QString());
    QVERIFY(!mobile->isInvalid(mobile->TxtRoamingPerHour));
    QCOMPARE(mobile->TxtRoamingPerMB->text(), QStringLiteral("3,00"));
    QCOMPARE(mobile->TxtAllowanceMB->text(), QStringLiteral("1000"));
    // Automatic again, since the plan names no modem.
    QCOMPARE(mobile->CboModem->currentIndex(), 0);
    // OK on the plan as set reports nothing.
    QTest::mouseClick(mobile->CmdOK, Qt::LeftButton);
    QCOMPARE(changed.count(), 0);
}

void TestFrmStatistics::mobileUnchangedReportsNothing_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<MobilePlan>("set");
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QTest::newRow("nothing set") << russian << MobilePlan();
    QTest::newRow("everything set") << russian << plan(150, 12000, 990, 5000, kModemA);
    // All zero: prices free and a zero allowance, which differ from unset values.
    QTest::newRow("free prices, no allowance") << russian << plan(0, 0, 0, 0);
    // The largest price and allowance and a one-hundredth price, with a chosen modem that is not
    // present.
    QTest::newRow("the largest amounts")
        << russian << plan(99'999'999, 99'999'999, 1, 999'999'999, kModemC);
    // With the American locale the fields show a point: 1.05, 0.01 and 999.99.
    QTest::newRow("a point for the decimals")
        << QLocale(QLocale::English, QLocale::UnitedStates) << plan(105, 1, 99'999, 1);
}

// OK on the plan as it was set reports nothing, whatever its values and
// the locale's separator.
void TestFrmStatistics::mobileUnchangedReportsNothing()
{
    QFETCH(QLocale, locale);
    QFETCH(MobilePlan, set);
    QLocale::setDefault(locale);
    m_window->setModems({modemA()});
    m_window->setMobilePlan(set);
    QSignalSpy changed(m_window, &FrmStatistics::mobilePlanChanged);
    openMobile();
    FrmMobile *mobile = m_window->PageMobile->Mobile;
    // Each field formatted from the plan must read back as valid.
    for (QLineEdit *field : {mobile->TxtHomePerMB, mobile->TxtRoamingPerHour,
                             mobile->TxtRoamingPerMB, mobile->TxtAllowanceMB})
        QVERIFY2(!mobile->isInvalid(field), qPrintable(field->text()));
    QTest::mouseClick(mobile->CmdOK, Qt::LeftButton);
    QVERIFY(!mobile->isVisible());
    QCOMPARE(changed.count(), 0);
    // The plan read back from the fields equals the plan that was set.
    QCOMPARE(m_window->mobilePlan(), set);
}

// Every modem there is offered by its operator and identifier; a chosen one
// that is not there stays offered by its identifier, so OK does not drop
// it, and comes back under its operator when it returns.
void TestFrmStatistics::mobileModemChoice()
{
    using R = Modems::Registration;
    const Modems::Modem a = modemA();
    const Modems::Modem b = modem(QString(), QStringLiteral("25099"), R::Roaming, Modems::Umts,
                                  40, kModemB);
    const Modems::Modem c = modem(QStringLiteral("Tele2"), QStringLiteral("25020"), R::Home,
                                  Modems::Lte, 60, kModemC);
    // A and B are present; the plan names C, which is not.
    m_window->setModems({a, b});
    m_window->setMobilePlan(plan(150, std::nullopt, std::nullopt, std::nullopt, kModemC));
    QSignalSpy changed(m_window, &FrmStatistics::mobilePlanChanged);
    openMobile();
    QComboBox *box = m_window->PageMobile->Mobile->CboModem;
    auto entries = [box] {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i) + u'=' + box->itemData(i).toString();
        return texts;
    };
    // Automatic comes first with an empty identifier, then the modems in the order given. B has no
    // name, so its code stands in; C, absent, appears by its identifier alone.
    QCOMPARE(entries(), (QStringList{QStringLiteral("Автоматически="),
                                     QStringLiteral("MTS RUS — aaaa1111=") + kModemA,
                                     QStringLiteral("25099 — bbbb9999=") + kModemB,
                                     QStringLiteral("cccc0000=") + kModemC}));
    QCOMPARE(box->currentData().toString(), kModemC);
    // The absent modem's tool tip gives its whole identifier.
    QCOMPARE(box->itemData(3, Qt::ToolTipRole).toString(), kModemC);
    // OK keeps C, so nothing is reported.
    QTest::mouseClick(m_window->PageMobile->Mobile->CmdOK, Qt::LeftButton);
    QCOMPARE(changed.count(), 0);

    // It comes back, among the others, under its operator: still chosen.
    m_window->setModems({c, a, b});
    QCOMPARE(entries(), (QStringList{QStringLiteral("Автоматически="),
                                     QStringLiteral("Tele2 — cccc0000=") + kModemC,
                                     QStringLiteral("MTS RUS — aaaa1111=") + kModemA,
                                     QStringLiteral("25099 — bbbb9999=") + kModemB}));
    QCOMPARE(box->currentData().toString(), kModemC);

    // Their signals and networks change every few seconds: the entries stay
    // as they are, so an open list does not jump under the user's pointer.
    QSignalSpy removed(box->model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(box->model(), &QAbstractItemModel::rowsInserted);
    Modems::Modem weaker = c;
    weaker.signalQuality = 5;
    weaker.registration = R::Roaming;
    // A weaker signal and roaming leave the entry's text unchanged, since the text shows neither,
    // so nothing is rebuilt.
    m_window->setModems({weaker, a, b});
    QCOMPARE(removed.count(), 0);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(box->currentData().toString(), kModemC);
    // An operator's new name is a new entry.
    weaker.operatorName = QStringLiteral("T2");
    m_window->setModems({weaker, a, b});
    QCOMPARE(box->itemText(1), QStringLiteral("T2 — cccc0000"));
    QCOMPARE(box->currentData().toString(), kModemC);

    // The user chooses another; the modems change while the window is open
    // and that one goes: the user's choice and the plan's both stay.
    openMobile();
    box->setFocus();
    // Down from C moves to A, the next entry.
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->currentData().toString(), kModemA);
    // All modems are gone: the plan's C and the user's A stay by their identifiers, and the others
    // go.
    m_window->setModems({});
    QCOMPARE(entries(), (QStringList{QStringLiteral("Автоматически="),
                                     QStringLiteral("cccc0000=") + kModemC,
                                     QStringLiteral("aaaa1111=") + kModemA}));
    QCOMPARE(box->currentData().toString(), kModemA);
    QCOMPARE(changed.count(), 0);
    QTest::mouseClick(m_window->PageMobile->Mobile->CmdOK, Qt::LeftButton);
    // OK reports the plan with A.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].value<MobilePlan>(),
             plan(150, std::nullopt, std::nullopt, std::nullopt, kModemA));

    // Back to automatic: an empty identifier.
    openMobile();
    // Index 0 is automatic.
    box->setCurrentIndex(0);
    QTest::mouseClick(m_window->PageMobile->Mobile->CmdOK, Qt::LeftButton);
    QCOMPARE(changed.count(), 2);
    // Automatic is reported as an empty identifier.
    QCOMPARE(changed[1][0].value<MobilePlan>().modem, QString());
    QCOMPARE(m_window->mobilePlan(), plan(150, std::nullopt, std::nullopt, std::nullopt));
}

void TestFrmStatistics::screenshots()
{
    // Every frame is filled with values so that the pictures show something.
    m_window->setLimits(1000, true);
    m_window->setCountedModem(modem(QStringLiteral("MTS RUS"), QStringLiteral("25001"),
                                    Modems::Registration::Roaming, Modems::Lte, 71));
    m_window->setMobilePlan(plan(150, 12000, 990, 5000));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    for (bool russian : {true, false}) {
        m_window->setLanguage(russian);
        const QString suffix = russian ? QStringLiteral("ru") : QStringLiteral("en");
        // Saved in the directory that the build's macro names, one file per language.
        QVERIFY(m_window->grab().save(QStringLiteral(KALVINE_BUILD_DIR "/statistics-") + suffix
                                      + QStringLiteral(".png")));
        // The Mobile window is saved too, then hidden before the next language.
        m_window->PageMobile->Mobile->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window->PageMobile->Mobile));
        QVERIFY(m_window->PageMobile->Mobile->grab().save(QStringLiteral(KALVINE_BUILD_DIR "/mobile-")
                                              + suffix + QStringLiteral(".png")));
        m_window->PageMobile->Mobile->hide();
    }
}

// QTEST_MAIN creates the application object and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestFrmStatistics)
#include "TestFrmStatistics.moc"
