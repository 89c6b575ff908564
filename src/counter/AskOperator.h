#pragma once

#include "history/UssdRecord.h"

#include <QObject>

class OperatorBalance;
class QAction;
class QWidget;

// The strip's entry "Ask the operator for the balance": enabled only while
// the operator can be asked, the reason in its tool tip otherwise; the
// reply shown in a box that offers to put its amount in force, a failure in
// a warning.
class AskOperator : public QObject
{
    Q_OBJECT

public:
    // parent is the boxes' window; all must outlive it. The boxes speak the
    // interface's language in force when they show.
    AskOperator(OperatorBalance &balance, QAction *entry, QWidget *parent);

    // The entry's state, from what the balance tells now.
    void refresh();
    // A reply as the user sees it: the operator's text, the amount and the
    // meter's estimate, and the offer to put the amount in force.
    void showReply(const UssdRecord &reply);

signals:
    // A reply reached the history.
    void historyWritten();

private:
    OperatorBalance &m_balance;
    QAction *m_entry;
    QWidget *m_parent;
};
