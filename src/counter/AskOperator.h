#pragma once

#include "history/UssdRecord.h"
#include "platform/MessageBox.h"

#include <QObject>

class OperatorBalance;
class QAction;
class QLabel;
class QWidget;

// The strip's entry "Ask the operator for the balance": enabled only while
// the operator can be asked, the reason in its tool tip otherwise. While a
// request is going on the entry says so, and a note waits beside the strip
// where the answer will show. The reply is shown in a box that offers to
// put its amount in force, a failure in a warning; every box opens beside
// the strip, never over it.
class AskOperator : public QObject
{
    Q_OBJECT

public:
    // strip is the window the boxes open beside; all must outlive it. The
    // boxes speak the interface's language in force when they show.
    AskOperator(OperatorBalance &balance, QAction *entry, QWidget *strip);

    // The entry's state and the note, from what the balance tells now.
    void refresh();
    // A reply as the user sees it: the operator's text, the amount and the
    // meter's estimate, and the offer to put the amount in force.
    void showReply(const UssdRecord &reply);

    // Where a box of this outer size opens: beside the strip, on its screen.
    QPoint beside(const QSize &outer) const;

    // Shown while a request is going on; public for the tests.
    QLabel *LblAsking;

signals:
    // A reply reached the history.
    void historyWritten();

private:
    MessageBox::Place place() const;
    void showAsking(bool asking);

    OperatorBalance &m_balance;
    QAction *m_entry;
    QWidget *m_strip;
    // Whether the entry shows the request going on.
    bool m_entryAsking = false;
};
