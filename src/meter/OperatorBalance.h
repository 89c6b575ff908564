#pragma once

#include "history/UssdRecord.h"
#include "platform/Ussd.h"

#include <QObject>
#include <QString>

class MeterSession;

// The operator's own word on the balance: a USSD request through the
// counted modem with the code of the mobile plan, by the user's command or
// after each connection when the plan asks for it. A reply is kept in the
// history with the amount read from it and the meter's estimate then; the
// user may put the amount in force as the balance. What goes wrong is told
// and changes nothing. One request at a time; the strip never waits.
class OperatorBalance : public QObject
{
    Q_OBJECT

public:
    // meter and ussd must outlive it.
    OperatorBalance(MeterSession &meter, Ussd &ussd, QObject *parent = nullptr);

    // Why the operator cannot be asked now, in the user's language; empty
    // when it can.
    QString unavailableReason() const;
    // Asks with the code in force; false, and nothing starts, when
    // unavailableReason() is not empty.
    bool ask();
    // From ask() until the answer; availabilityChanged() tells both.
    bool asking() const { return m_ussd.busy(); }
    // Puts the reply's amount in force as the balance, as a balance typed in
    // the options is (a file that cannot be written is told, and the amount
    // holds all the same), and marks the reply applied in the history.
    // False for a reply without an amount.
    bool apply(const UssdRecord &reply);

    // The title of what it tells, and whether it speaks Russian: the
    // interface's language in force.
    QString title() const;
    bool russian() const;

signals:
    // What unavailableReason() gives may have changed.
    void availabilityChanged();
    // The operator replied; the reply is in the history (id 0 when the
    // history could not keep it).
    void replied(const UssdRecord &reply);
    // The request failed: the title and the text to show the user.
    void failed(const QString &title, const QString &text);

private:
    void answered(const UssdAnswer &answer);

    MeterSession &m_meter;
    Ussd &m_ussd;
    // The network of the modem asked, named when the answer is kept.
    QString m_operator;
};
