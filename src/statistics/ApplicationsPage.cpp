/*
 * Shows per-application traffic for three ranges: this connection, today and this billing period.
 * Stored rows come from the history in reload(), which runs when the history, the range or the
 * period day changes, or the date turns. Live rows come in followApps() at each tick, which only
 * redraws. refresh() joins the two in rowsOfTheRange(), groups them into m_shown, and redraws the
 * list and the note. showRows() rebuilds the tree and keeps the selection, the folds and the
 * scroll. exportCsv() writes m_shown.
 */
#include "statistics/ApplicationsPage.h"

#include "history/HistorySums.h"
#include "history/HistoryView.h"
#include "statistics/AppUsageCsv.h"
#include "statistics/WidgetNames.h"
#include "values/BillingPeriod.h"
#include "values/DataSize.h"
#include "values/Money.h"

#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIODevice>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using WidgetNames::label;
using WidgetNames::named;

// Each entry pairs an object name, or a caption() key, with its Russian and English text. The
// list's entry holds its column headings separated by '|'.
const std::array<ApplicationsPage::Caption, 13> ApplicationsPage::Captions = {{
    {"GrpApps", "Программы на платном соединении", "Programs on the paid link"},
    {"OptConnection", "Это соединение", "This connection"},
    {"OptToday", "Сегодня", "Today"},
    {"OptPeriod", "Этот период", "This period"},
    {"LstApps", "Программа|Принято|Отправлено|Всего|Деньги",
     "Program|Received|Sent|Total|Money"},
    {"CmdExport", "Экспорт...", "Export..."},
    // The list's own words, not a widget's.
    {"OtherName", "Другие программы и пользователи", "Other programs and users"},
    {"EmptyRange", "За это время программы ничего не передали.",
     "No program moved any data in this time."},
    // Why the counting service gives nothing, and what to do.
    {"StatusNotInstalled",
     "Служба подсчёта kalvine-traffic не установлена или не запущена, поэтому программы не "
     "считаются. Установите её с пакетом Kalvine или запустите от имени root командой "
     "«systemctl enable --now kalvine-traffic».",
     "The counting service kalvine-traffic is not installed or not running, so no program is "
     "counted. Install it with Kalvine's package, or start it as root with "
     "“systemctl enable --now kalvine-traffic”."},
    {"StatusNotAllowed",
     "Система отказала в запросе к службе подсчёта kalvine-traffic. Правила шины из пакета "
     "разрешают его любому пользователю: если файла "
     "/usr/share/dbus-1/system.d/io.github.kalvine.Traffic.conf нет, переустановите пакет.",
     "The system refused the request to the counting service kalvine-traffic. The package's bus "
     "policy lets every user ask: if /usr/share/dbus-1/system.d/io.github.kalvine.Traffic.conf "
     "is missing, install the package again."},
    {"StatusNoBpf",
     "Ядро не может считать байты программ: службе kalvine-traffic нужны eBPF и cgroup v2 "
     "(единая иерархия cgroup, как в Debian начиная с 11).",
     "The kernel cannot count the programs' bytes: kalvine-traffic needs eBPF and cgroup v2 "
     "(the unified cgroup hierarchy, as Debian has it since 11)."},
    {"StatusFailed", "Служба подсчёта kalvine-traffic не смогла ответить: %1",
     "The counting service kalvine-traffic could not answer: %1"},
    {"StatusDetails", "Подробности: %1", "Details: %1"},
}};

namespace {

// Both application and program rows carry the application id, and only program rows carry the
// program. showRows() uses them to find the same row again after a rebuild.
constexpr int kAppRole = Qt::UserRole;
constexpr int kProgramRole = Qt::UserRole + 1;

} // namespace

ApplicationsPage::ApplicationsPage(QWidget *parent)
    : QWidget(parent)
    , m_export(QStringLiteral("kalvine-applications.csv"))
{
    setObjectName(QStringLiteral("PageApplications"));

    GrpApps = named(new QGroupBox(this), "GrpApps");
    auto *apps = new QVBoxLayout(GrpApps);
    OptConnection = named(new QRadioButton(GrpApps), "OptConnection");
    OptToday = named(new QRadioButton(GrpApps), "OptToday");
    OptPeriod = named(new QRadioButton(GrpApps), "OptPeriod");
    // This is checked before the toggled handlers are connected, so construction does not reload.
    OptConnection->setChecked(true);
    auto *ranges = new QHBoxLayout;
    for (QRadioButton *option : {OptConnection, OptToday, OptPeriod}) {
        ranges->addWidget(option);
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            // toggled fires for the button turned off as well as for the one turned on. Only the
            // one turned on reloads, so each change reloads once.
            if (on)
                reload();
        });
    }
    ranges->addStretch(1);
    apps->addLayout(ranges);

    LblNote = label(GrpApps, "LblNote");
    LblNote->setWordWrap(true);
    LblNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The service's words may hold a word longer than the window is wide:
    // it is cut rather than the page widened.
    LblNote->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    apps->addWidget(LblNote);

    LstApps = named(new QTreeWidget(GrpApps), "LstApps");
    LstApps->setColumnCount(ColumnCount);
    LstApps->setAlternatingRowColors(true);
    LstApps->setUniformRowHeights(true);
    LstApps->header()->setStretchLastSection(false);
    LstApps->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    LstApps->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    connect(LstApps, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
        // Folds are remembered by application id, so they outlast the list being cleared on each
        // refresh.
        m_folded.insert(item->data(NameColumn, kAppRole).toString());
    });
    connect(LstApps, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        m_folded.remove(item->data(NameColumn, kAppRole).toString());
    });
    apps->addWidget(LstApps, 1);

    CmdExport = named(new QPushButton(this), "CmdExport");
    connect(CmdExport, &QPushButton::clicked, this, &ApplicationsPage::exportCsv);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CmdExport);
    buttons->addStretch(1);

    auto *page = new QVBoxLayout(this);
    // The list takes every pixel the window gains.
    page->addWidget(GrpApps, 1);
    page->addLayout(buttons);
    // The captions are set, and the page starts in Russian until setLanguage() is called again.
    setLanguage(true);
}

QString ApplicationsPage::caption(const char *name) const
{
    return WindowCaptions::text(Captions, name, m_russian);
}

void ApplicationsPage::setLanguage(bool russian)
{
    m_russian = russian;
    WindowCaptions::show(this, Captions, russian, [this](QObject *widget, const QString &text) {
        if (widget != LstApps)
            return;
        // The list's caption is split at '|' into its column headings.
        LstApps->setHeaderLabels(text.split(u'|'));
        // Numbers line up on the right, under their headings.
        for (int column : {ReceivedColumn, SentColumn, TotalColumn, MoneyColumn})
            LstApps->headerItem()->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    });
    // The entries' names and the units of data follow the language.
    refresh();
}

void ApplicationsPage::setDesktopEntries(const DesktopEntries *entries)
{
    m_entries = entries;
    refresh();
}

void ApplicationsPage::setHistory(const HistoryView *history, const QDateTime &now)
{
    m_history = history;
    m_now = now;
    reload();
}

void ApplicationsPage::setPeriodDay(int periodDay)
{
    // Nothing is done when the day is unchanged, and only the Period range is read by it.
    if (periodDay == m_periodDay)
        return;
    m_periodDay = periodDay;
    if (range() == Range::Period)
        reload();
}

void ApplicationsPage::followApps(const QList<AppUsageRecord> &counted,
                                  AppTrafficReply::Status status, const QString &error,
                                  const QDateTime &now)
{
    // The live rows are replaced whole at each call. An empty list means no connection is being
    // counted.
    m_live = counted;
    m_status = status;
    m_error = error;
    // Past midnight "today" is another day, and the period may be another.
    if (now.date() != m_now.date()) {
        m_now = now;
        reload();
        return;
    }
    m_now = now;
    refresh();
}

void ApplicationsPage::dropCounted()
{
    // Without live rows, the Connection range falls back to the newest stored connection. When
    // they are already empty there is nothing to redraw.
    if (m_live.isEmpty())
        return;
    m_live.clear();
    refresh();
}

void ApplicationsPage::setRange(Range range)
{
    // Checking a button fires its toggled signal and so reloads. Checking the button that is
    // already checked changes nothing.
    switch (range) {
    case Range::Connection:
        OptConnection->setChecked(true);
        break;
    case Range::Today:
        OptToday->setChecked(true);
        break;
    case Range::Period:
        OptPeriod->setChecked(true);
        break;
    }
}

ApplicationsPage::Range ApplicationsPage::range() const
{
    if (OptToday->isChecked())
        return Range::Today;
    if (OptPeriod->isChecked())
        return Range::Period;
    return Range::Connection;
}

// The history is read when it or the range changes, not at each of the
// meter's seconds.
void ApplicationsPage::reload()
{
    // Everything is cleared first, so without a history the page shows empty ranges.
    m_latest.reset();
    m_latestRows.clear();
    m_rangeRows.clear();
    if (m_history) {
        const QList<ConnectionRecord> newest = m_history->page(nullptr, 1);
        if (!newest.isEmpty()) {
            m_latest = newest.constFirst();
            // The newest connection's rows serve both the Connection range and the swap in
            // rowsOfTheRange().
            m_latestRows = m_history->appUsage(m_latest->id);
        }
        const QDate today = m_now.date();
        // The Connection range reads no rows by date.
        if (range() == Range::Today)
            m_rangeRows = m_history->appUsageBetween(today, today);
        else if (range() == Range::Period)
            m_rangeRows = m_history->appUsageBetween(BillingPeriod::start(today, m_periodDay), today);
    }
    refresh();
}

// The connection is the one counted while on line, else the latest of the
// history. A range of days takes the counted connection as the meter has
// it now in place of its row of the last checkpoint, when it started in
// the range; one the history holds no row of yet started today.
QList<AppUsageRecord> ApplicationsPage::rowsOfTheRange() const
{
    const bool counting = !m_live.isEmpty();
    if (range() == Range::Connection)
        return counting ? m_live : m_latestRows;
    if (!counting)
        return m_rangeRows;
    const QDate today = m_now.date();
    const QDate first = range() == Range::Today ? today : BillingPeriod::start(today, m_periodDay);
    // An endedBy that is empty marks the newest stored connection as the one still counted, whose
    // checkpoint rows are in the range.
    const bool stored = m_latest && m_latest->endedBy.isEmpty();
    // A live connection with no stored record is taken to have started today.
    const QDate started = stored ? HistorySums::startDate(*m_latest) : today;
    // A connection that started outside the range is not merged, since its live rows hold bytes
    // from before the range. For example, with a period from the 5th and a connection from the
    // 3rd, only the stored rows are shown.
    if (started < first || started > today)
        return m_rangeRows;
    // With no stored record nothing is taken away, and the live rows are only added.
    return AppUsageTable::replaced(m_rangeRows, stored ? m_latestRows : QList<AppUsageRecord>(),
                                   m_live);
}

void ApplicationsPage::refresh()
{
    // This runs at every tick with live rows, so it reads no history, only what reload() kept.
    m_shown = AppUsageTable::applications(rowsOfTheRange(), m_entries, m_russian,
                                          caption("OtherName"));
    showRows();
    showNote();
}

void ApplicationsPage::showNote()
{
    QString note;
    switch (m_status) {
    case AppTrafficReply::Status::Counted:
        break;
    case AppTrafficReply::Status::NotInstalled:
        note = caption("StatusNotInstalled");
        break;
    case AppTrafficReply::Status::NotAllowed:
        note = caption("StatusNotAllowed");
        break;
    case AppTrafficReply::Status::NoBpf:
        note = caption("StatusNoBpf");
        break;
    case AppTrafficReply::Status::Failed:
        note = caption("StatusFailed").arg(m_error);
        break;
    }
    // Failed already puts the error into its own text. The other statuses add it as a separate
    // details line.
    if (!note.isEmpty() && m_status != AppTrafficReply::Status::Failed && !m_error.isEmpty())
        note += u'\n' + caption("StatusDetails").arg(m_error);
    // Stored rows are no answer from the service: the note stays while it
    // does not count, so that a short list is not taken for the whole.
    if (note.isEmpty() && m_shown.isEmpty())
        note = caption("EmptyRange");
    LblNote->setText(note);
    LblNote->setVisible(!note.isEmpty());
}

// Icons are kept by name, so each one is loaded once rather than at every refresh. An absolute
// path is loaded as a file, and any other name is looked up in the icon theme.
QIcon ApplicationsPage::icon(const QString &entryIcon)
{
    // A row without an icon of its own would start its name further left
    // than its neighbours.
    const QString name = entryIcon.isEmpty() ? QStringLiteral("application-x-executable") : entryIcon;
    auto known = m_icons.constFind(name);
    if (known == m_icons.cend())
        known = m_icons.insert(name, QDir::isAbsolutePath(name) ? QIcon(name)
                                                                : QIcon::fromTheme(name));
    return *known;
}

// A refresh every second keeps the row the user stands on, the folds and
// the place in the list.
void ApplicationsPage::showRows()
{
    // The current row, and whether it is a program row, are read before the list is cleared.
    const QTreeWidgetItem *current = LstApps->currentItem();
    const QString currentApp = current ? current->data(NameColumn, kAppRole).toString() : QString();
    const QString currentProgram =
        current ? current->data(NameColumn, kProgramRole).toString() : QString();
    const bool currentIsProgram = current && current->parent();
    const int scrolled = LstApps->verticalScrollBar()->value();

    // The fold set is copied before the rebuild, whose expand signals can edit m_folded. The rows
    // are set from the copy, and the copy is put back afterwards. Folds of applications that are
    // no longer shown are kept.
    const QSet<QString> folded = m_folded;
    LstApps->clear();
    QTreeWidgetItem *again = nullptr;
    const auto fill = [this](QTreeWidgetItem *item, const QString &name, qint64 received,
                             qint64 sent, qint64 money) {
        item->setText(NameColumn, name);
        item->setText(ReceivedColumn, DataSize::text(received, m_russian));
        item->setText(SentColumn, DataSize::text(sent, m_russian));
        item->setText(TotalColumn, DataSize::text(received + sent, m_russian));
        item->setText(MoneyColumn, Money::groupedText(money));
        for (int column : {ReceivedColumn, SentColumn, TotalColumn, MoneyColumn})
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    };
    for (const AppUsageTable::Application &app : std::as_const(m_shown)) {
        auto *item = new QTreeWidgetItem(LstApps);
        fill(item, app.name, app.received, app.sent, app.money);
        item->setIcon(NameColumn, icon(app.icon));
        item->setData(NameColumn, kAppRole, app.appId);
        item->setToolTip(NameColumn, app.appId);
        // An application row is selected again only if the selection was an application row. A
        // program row needs both its application and its program to match.
        if (!currentIsProgram && app.appId == currentApp)
            again = item;
        if (!app.programsShown)
            continue;
        for (const AppUsageRecord &program : app.programs) {
            auto *child = new QTreeWidgetItem(item);
            fill(child, program.program, program.received, program.sent, program.money);
            child->setData(NameColumn, kAppRole, app.appId);
            child->setData(NameColumn, kProgramRole, program.program);
            if (currentIsProgram && app.appId == currentApp && program.program == currentProgram)
                again = child;
        }
        // This is set after the children are added. A row without a stored fold opens.
        item->setExpanded(!folded.contains(app.appId));
    }
    m_folded = folded;
    if (again)
        LstApps->setCurrentItem(again);
    // The old scroll position is put back. A list that has grown shorter keeps it within the
    // scroll bar's new range.
    LstApps->verticalScrollBar()->setValue(scrolled);
}

bool ApplicationsPage::exportCsv()
{
    // The file gets m_shown, the list as shown, including program rows that are folded or not
    // shown. The write counts as done only when every byte was written.
    return m_export.save(this, m_russian, [this](QIODevice &file) {
        const QByteArray csv = appUsageCsv(m_shown);
        return file.write(csv) == csv.size();
    });
}
