#pragma once

#include "history/ConnectionRecord.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <optional>

class HistoryView;

// The connections of a history newest first, as a table of start, length,
// money, data, balance after, and what was paid for: the connection's name,
// the modem's operator and whether it roamed. It holds the rows fetched so far and reads the
// next page only when the view scrolls to the end of them, so a history of
// years costs what the user looks at.
class ConnectionListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        StartColumn,
        LengthColumn,
        MoneyColumn,
        DataColumn,
        BalanceColumn,
        NameColumn,
        OperatorColumn,
        RoamingColumn,
        ColumnCount
    };
    static constexpr int kPageRows = 200;

    explicit ConnectionListModel(QObject *parent = nullptr);

    // Shows this history, read again down to the last row shown so far (at
    // least a page); it must outlive the model or be replaced. Rows are
    // updated, inserted and removed where they differ, never reset, so the
    // view keeps its selection and the rows it has fetched.
    void setHistory(const HistoryView *history);
    // The connection being counted, as the history last gave it (not as
    // follow() shows it): the newest row while it has no end.
    std::optional<ConnectionRecord> running() const;
    // Shows the row of the same id as this, as the meter counts it now,
    // until the history gives the row again.
    void follow(const ConnectionRecord &live);
    // The column headings, the word the roaming column shows for a
    // connection that roamed, and the language of the sizes' units.
    void setHeadings(const QStringList &headings, const QString &roamed, bool russian);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    QList<ConnectionRecord> nextPage() const;
    void showRows(const QList<ConnectionRecord> &fresh);

    const HistoryView *m_history = nullptr;
    QList<ConnectionRecord> m_rows;
    // The history's own row of the connection being counted, whatever
    // follow() shows of it.
    std::optional<ConnectionRecord> m_running;
    QStringList m_headings;
    QString m_roamed;
    bool m_russian = true;
    bool m_more = false;
};
