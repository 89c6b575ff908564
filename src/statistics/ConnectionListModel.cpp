#include "statistics/ConnectionListModel.h"

#include "history/HistoryView.h"
#include "values/DataSize.h"
#include "values/Money.h"
#include "values/TimeText.h"

#include <QLocale>

ConnectionListModel::ConnectionListModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

QList<ConnectionRecord> ConnectionListModel::nextPage() const
{
    if (!m_history)
        return {};
    return m_history->page(m_rows.isEmpty() ? nullptr : &m_rows.constLast(), kPageRows);
}

void ConnectionListModel::setHistory(const HistoryView *history)
{
    beginResetModel();
    m_history = history;
    m_rows.clear();
    m_rows = nextPage();
    m_more = m_rows.size() == kPageRows;
    endResetModel();
}

void ConnectionListModel::setHeadings(const QStringList &headings, bool russian)
{
    m_headings = headings;
    m_russian = russian;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, DataColumn), index(int(m_rows.size()) - 1, DataColumn));
}

int ConnectionListModel::rowCount(const QModelIndex &parent) const
{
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
        return index.column() == StartColumn ? QVariant()
                                             : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    const ConnectionRecord &record = m_rows.at(index.row());
    switch (index.column()) {
    case StartColumn:
        // The start as the user's clock showed it, in the offset it carries,
        // the same day the sums count it in.
        return QLocale().toString(record.started, QLocale::ShortFormat);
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
    default:
        return {};
    }
}

QVariant ConnectionListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole && section != StartColumn)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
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
    m_more = more.size() == kPageRows;
    if (more.isEmpty())
        return;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + more.size()) - 1);
    m_rows.append(more);
    endInsertRows();
}
