/*
 * Models a history's connections as a flat table that is loaded a page at a time. setHistory()
 * reads the history again, down to at least the last row shown, and merges the result into the
 * rows held in a single pass, emitting row inserts, removals and changes instead of a reset.
 * fetchMore() adds the next page as the view scrolls, using the last row held as the cursor.
 * follow() overlays the meter's live numbers on a row until the next setHistory(). m_running keeps
 * the history's own copy of that row.
 */
#include "statistics/ConnectionListModel.h"

#include "history/HistoryList.h"
#include "history/HistoryView.h"
#include "statistics/WindowCaptions.h"
#include "values/DataSize.h"
#include "values/Money.h"
#include "values/TimeText.h"

#include <QLocale>

#include <algorithm>

namespace {

// Numbers line up on the right; names and words read from the left.
QVariant alignment(int column)
{
    switch (column) {
    case ConnectionListModel::LengthColumn:
    case ConnectionListModel::MoneyColumn:
    case ConnectionListModel::DataColumn:
    case ConnectionListModel::BalanceColumn:
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

} // namespace

ConnectionListModel::ConnectionListModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

QList<ConnectionRecord> ConnectionListModel::nextPage() const
{
    if (!m_history)
        return {};
    // The last row held is the cursor for the page after it; null asks for the first page.
    return m_history->page(m_rows.isEmpty() ? nullptr : &m_rows.constLast(), kPageRows);
}

void ConnectionListModel::setHistory(const HistoryView *history)
{
    m_history = history;
    QList<ConnectionRecord> fresh;
    bool more = history != nullptr;
    while (more) {
        const QList<ConnectionRecord> page =
            history->page(fresh.isEmpty() ? nullptr : &fresh.constLast(), kPageRows);
        fresh.append(page);
        // A full page means more may follow; a short one ends the history.
        more = page.size() == kPageRows;
        // Down to the last row shown, so a refresh never takes back pages
        // the user has scrolled through.
        if (m_rows.isEmpty() || fresh.isEmpty()
            || !HistoryList::newerFirst(fresh.constLast(), m_rows.constLast()))
            break;
    }
    // Set from the last page read, so fetchMore() continues from there rather than from the first
    // page.
    m_more = more;
    m_running.reset();
    // Only the newest row can still be running: one with no end yet.
    if (!fresh.isEmpty() && fresh.constFirst().endedBy.isEmpty())
        m_running = fresh.constFirst();
    showRows(fresh);
}

// Both lists are newest first: one walk down them finds the rows that came,
// went or changed.
void ConnectionListModel::showRows(const QList<ConnectionRecord> &fresh)
{
    qsizetype row = 0;
    qsizetype next = 0;
    while (next < fresh.size()) {
        // The merge relies on both lists following the order HistoryList::newerFirst() gives.
        if (row == m_rows.size() || HistoryList::newerFirst(fresh.at(next), m_rows.at(row))) {
            qsizetype end = next + 1;
            while (end < fresh.size()
                   && (row == m_rows.size()
                       || HistoryList::newerFirst(fresh.at(end), m_rows.at(row))))
                ++end;
            beginInsertRows({}, int(row), int(row + end - next) - 1);
            // Default rows make room and the copy fills them, so the whole run is announced with
            // one insert.
            m_rows.insert(row, end - next, ConnectionRecord());
            std::copy(fresh.cbegin() + next, fresh.cbegin() + end, m_rows.begin() + row);
            endInsertRows();
            row += end - next;
            next = end;
        } else if (HistoryList::newerFirst(m_rows.at(row), fresh.at(next))) {
            qsizetype end = row + 1;
            while (end < m_rows.size() && HistoryList::newerFirst(m_rows.at(end), fresh.at(next)))
                ++end;
            beginRemoveRows({}, int(row), int(end) - 1);
            m_rows.remove(row, end - row);
            endRemoveRows();
        } else {
            // Neither row is newer, so both are taken as the same connection and it is updated
            // only if some field differs.
            if (m_rows.at(row) != fresh.at(next)) {
                m_rows[row] = fresh.at(next);
                emit dataChanged(index(int(row), 0), index(int(row), ColumnCount - 1));
            }
            ++row;
            ++next;
        }
    }
    // Shown rows older than the oldest fresh row left the history, or fell below what was read,
    // and are dropped.
    if (row < m_rows.size()) {
        beginRemoveRows({}, int(row), int(m_rows.size()) - 1);
        m_rows.remove(row, m_rows.size() - row);
        endRemoveRows();
    }
}

std::optional<ConnectionRecord> ConnectionListModel::running() const
{
    return m_running;
}

void ConnectionListModel::follow(const ConnectionRecord &live)
{
    // A live record whose id matches no row held changes nothing; m_running is left as the history
    // gave it.
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).id != live.id)
            continue;
        if (m_rows.at(row) != live) {
            m_rows[row] = live;
            emit dataChanged(index(int(row), 0), index(int(row), ColumnCount - 1));
        }
        return;
    }
}

void ConnectionListModel::setHeadings(const QStringList &headings, const QString &roamed,
                                      bool russian)
{
    m_headings = headings;
    m_roamed = roamed;
    m_russian = russian;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    // Every cell is refreshed because the sizes' units and the roaming word depend on the
    // language.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
}

int ConnectionListModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: no row has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ConnectionListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ConnectionListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == Qt::TextAlignmentRole)
        return alignment(index.column());
    if (role != Qt::DisplayRole)
        return {};
    const ConnectionRecord &record = m_rows.at(index.row());
    switch (index.column()) {
    case StartColumn:
        // The start as the user's clock showed it, in the offset it carries,
        // the same day the sums count it in.
        return WindowCaptions::locale(m_russian).toString(record.started, QLocale::ShortFormat);
    case LengthColumn:
        return TimeText::durationText(record.seconds);
    case MoneyColumn:
        return Money::groupedText(record.money);
    case DataColumn:
        // A connection of a history older than the byte counts is unknown.
        return record.received || record.sent
                   ? DataSize::text(record.received.value_or(0) + record.sent.value_or(0),
                                    m_russian)
                   : QStringLiteral("—");
    case BalanceColumn:
        return Money::groupedText(record.balance);
    case NameColumn:
        return record.connection;
    case OperatorColumn:
        return record.operatorName;
    case RoamingColumn:
        return record.roamed ? m_roamed : QString();
    default:
        return {};
    }
}

QVariant ConnectionListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return alignment(section);
    if (role == Qt::DisplayRole)
        return m_headings.value(section);
    return {};
}

bool ConnectionListModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_more;
}

void ConnectionListModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    const QList<ConnectionRecord> more = nextPage();
    // A short page ends fetching until setHistory() reads again.
    m_more = more.size() == kPageRows;
    if (more.isEmpty())
        return;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + more.size()) - 1);
    m_rows.append(more);
    endInsertRows();
}
