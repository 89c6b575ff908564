#pragma once

#include "history/ConnectionRecord.h"
#include "statistics/CsvFile.h"
#include "statistics/WindowCaptions.h"

#include <QList>
#include <QWidget>

#include <array>
#include <optional>

class ConnectionListModel;
class HistoryView;
class QGroupBox;
class QPushButton;
class QTreeView;

// The statistics window's page of every connection, newest first, with all
// the room the window has, and the export of the history as CSV. The list's
// model fetches the rows as the list scrolls; the connection being counted
// follows the meter between the history's checkpoints.
// Widgets are public for the tests.
class ConnectionsPage : public QWidget
{
    Q_OBJECT

public:
    using Caption = WindowCaption;
    static const std::array<Caption, 4> Captions;

    explicit ConnectionsPage(QWidget *parent = nullptr);

    void setLanguage(bool russian);

    // Shows this history, keeping the user's selection and the rows in view;
    // it must outlive the page or be replaced.
    void setHistory(const HistoryView *history);
    // Every connection of the history shown, newest first, read from it now.
    QList<ConnectionRecord> connections() const;

    // The connection being counted as the history last gave it: the newest
    // row while it has no end.
    std::optional<ConnectionRecord> running() const;
    // That row as the meter counts it now, until the history gives it again.
    void follow(const ConnectionRecord &live);

    // Asks where to save and writes the CSV there; false when it was
    // cancelled or could not be written, which a message box then says.
    bool exportCsv();

    // The connections: start, length, money, data, balance after, the
    // connection's name, the operator and whether it roamed.
    QGroupBox *GrpConnections;
    QTreeView *LstConnections;
    QPushButton *CmdExport;

private:
    QString caption(const char *name) const;

    const HistoryView *m_history = nullptr;
    ConnectionListModel *m_rows;
    bool m_russian = true;
    CsvFile m_export;
};
