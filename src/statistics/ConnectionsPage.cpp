/*
 * Shows a history's connections on a settings-style page: a column list fed by
 * ConnectionListModel, plus an export button. setLanguage() sends the list's pipe-separated
 * headings and the roaming word to the model. setHistory() passes the history on to the model
 * while keeping the user's scroll position. The export button follows the model's row count.
 * exportCsv() writes the whole history, not just the rows fetched, which connections() also reads
 * page by page.
 */
#include "statistics/ConnectionsPage.h"

#include "history/HistoryView.h"
#include "statistics/ConnectionListModel.h"
#include "statistics/HistoryCsv.h"
#include "statistics/WidgetNames.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

using WidgetNames::named;

// Each entry is a widget's name and its Russian and English text; the list's entry holds every
// heading, split on '|' in setLanguage().
const std::array<ConnectionsPage::Caption, 4> ConnectionsPage::Captions = {{
    {"GrpConnections", "Соединения", "Connections"},
    {"LstConnections", "Начало|Длительность|Деньги|Данные|Остаток|Имя|Оператор|Роуминг",
     "Start|Length|Money|Data|Balance after|Name|Operator|Roaming"},
    {"CmdExport", "Экспорт...", "Export..."},
    // The list's word for a connection that roamed, not a widget's.
    {"RoamedYes", "да", "yes"},
}};

ConnectionsPage::ConnectionsPage(QWidget *parent)
    : QWidget(parent)
    , m_export(QStringLiteral("kalvine-history.csv"))
{
    setObjectName(QStringLiteral("PageConnections"));
    GrpConnections = named(new QGroupBox(this), "GrpConnections");
    auto *list = new QVBoxLayout(GrpConnections);
    LstConnections = named(new QTreeView(GrpConnections), "LstConnections");
    m_rows = new ConnectionListModel(LstConnections);
    LstConnections->setModel(m_rows);
    LstConnections->setRootIsDecorated(false);
    LstConnections->setItemsExpandable(false);
    LstConnections->setUniformRowHeights(true);
    LstConnections->setAlternatingRowColors(true);
    LstConnections->setSelectionMode(QAbstractItemView::SingleSelection);
    LstConnections->header()->setStretchLastSection(false);
    LstConnections->header()->setSectionResizeMode(ConnectionListModel::StartColumn,
                                                   QHeaderView::Stretch);
    // Sized to the rows fetched, not to every row of the history.
    LstConnections->header()->setResizeContentsPrecision(ConnectionListModel::kPageRows);
    for (int column : {ConnectionListModel::LengthColumn, ConnectionListModel::MoneyColumn,
                       ConnectionListModel::BalanceColumn, ConnectionListModel::NameColumn,
                       ConnectionListModel::OperatorColumn, ConnectionListModel::RoamingColumn})
        LstConnections->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    list->addWidget(LstConnections);

    CmdExport = named(new QPushButton(this), "CmdExport");
    connect(CmdExport, &QPushButton::clicked, this, &ConnectionsPage::exportCsv);
    // An empty list has nothing to export.
    const auto exportable = [this] { CmdExport->setEnabled(m_rows->rowCount() > 0); };
    // The model's insert and remove signals also fire from setHistory()'s merge, so the button
    // tracks each change.
    connect(m_rows, &QAbstractItemModel::modelReset, this, exportable);
    connect(m_rows, &QAbstractItemModel::rowsInserted, this, exportable);
    connect(m_rows, &QAbstractItemModel::rowsRemoved, this, exportable);
    exportable();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CmdExport);
    buttons->addStretch(1);

    auto *page = new QVBoxLayout(this);
    // The list takes every pixel the window gains.
    page->addWidget(GrpConnections, 1);
    page->addLayout(buttons);
    setLanguage(true);
}

QString ConnectionsPage::caption(const char *name) const
{
    return WindowCaptions::text(Captions, name, m_russian);
}

void ConnectionsPage::setLanguage(bool russian)
{
    m_russian = russian;
    // The list has no single caption of its own, so its text becomes the model's headings;
    // m_russian is set first because the callback reads it.
    WindowCaptions::show(this, Captions, russian, [this](QObject *widget, const QString &text) {
        if (widget == LstConnections)
            m_rows->setHeadings(text.split(u'|'), caption("RoamedYes"), m_russian);
    });
}

void ConnectionsPage::setHistory(const HistoryView *history)
{
    m_history = history;
    // A connection that starts comes in above the rows shown. A user reading
    // further down keeps the row at the top where it stands; a user at the
    // top of the list sees the new connection there.
    QScrollBar *bar = LstConnections->verticalScrollBar();
    const QPersistentModelIndex top =
        bar->value() > bar->minimum() ? QPersistentModelIndex(LstConnections->indexAt({0, 0}))
                                      : QPersistentModelIndex();
    // Zero or negative: how much of the top row is hidden above the view.
    const int offset = top.isValid() ? LstConnections->visualRect(top).top() : 0;
    m_rows->setHistory(history);
    // With no row kept, or the kept row removed from the history, the view is left where the model
    // changes put it.
    if (!top.isValid())
        return;
    LstConnections->scrollTo(top, QAbstractItemView::PositionAtTop);
    if (LstConnections->verticalScrollMode() == QAbstractItemView::ScrollPerPixel)
        bar->setValue(bar->value() - offset);
}

QList<ConnectionRecord> ConnectionsPage::connections() const
{
    QList<ConnectionRecord> records;
    if (!m_history)
        return records;
    // Reads every page until an empty one, each after the last record read, independently of how
    // far the model has fetched.
    for (QList<ConnectionRecord> page = m_history->page(nullptr, ConnectionListModel::kPageRows);
         !page.isEmpty();
         page = m_history->page(&records.constLast(), ConnectionListModel::kPageRows))
        records.append(page);
    return records;
}

std::optional<ConnectionRecord> ConnectionsPage::running() const
{
    return m_rows->running();
}

void ConnectionsPage::follow(const ConnectionRecord &live)
{
    m_rows->follow(live);
}

bool ConnectionsPage::exportCsv()
{
    return m_export.save(this, m_russian, [this](QIODevice &file) {
        // Without a history, nothing is written and the save reports failure.
        return m_history && writeHistoryCsv(file, *m_history);
    });
}
