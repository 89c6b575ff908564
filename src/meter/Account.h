#pragma once

#include "meter/ConnectionBook.h"
#include "meter/PendingFile.h"
#include "meter/PeriodData.h"

#include <QObject>
#include <QString>

#include <optional>

class ActivityLog;
class Clock;
class History;
class SettingsInForce;

// The account's money and every place it is kept: its one owner. The
// balance before the connection being counted (what the options show and a
// full save writes), the running balance (what the strip shows: that less
// the connection's money), the balance kalvine.ini holds; this run's rows on
// their way to the history and the billing period's data with the rows not
// written yet; and what an exit could not write, which the next start takes
// up. Every change of the balance goes through it.
class Account : public QObject
{
    Q_OBJECT

public:
    // Each service must outlive the account.
    Account(History &history, SettingsInForce &inForce, ActivityLog &log, const Clock &clock,
            QString pendingPath, QObject *parent = nullptr);

    // The balance before the connection being counted; off line the balance.
    qint64 before() const;
    // The balance now, as the strip shows it.
    qint64 running() const { return m_running; }
    // The balance kalvine.ini holds, as far as this run wrote or read it.
    qint64 stored() const;

    // A tick priced the connection being counted at `money` so far.
    void charge(qint64 money) { m_running = before() - money; }
    // The connection is over (or none is counted): its money belongs to the
    // balance for good. Only in force; the files follow at their writes.
    void settle();
    // A balance the user gave as the one now (typed in the options while
    // nothing is counted, or the operator's answer), with the money counted
    // so far of the connection being counted: the balance before it.
    static qint64 beforeFor(qint64 now, qint64 moneySoFar) { return now + moneySoFar; }
    // The balance now, from one before a connection that has cost moneySoFar.
    static qint64 runningFor(qint64 before, qint64 moneySoFar) { return before - moneySoFar; }
    // The balance in force and shown is now this one (a save or a reload
    // put it in force).
    void showBalance(qint64 running) { m_running = running; }

    // Start-up, before the settings are read: the last exit's log lines go
    // before this run's first.
    void takeLastExit();
    // Start-up, once the settings and the history are open: the balance
    // written last among kalvine.ini, the history's newest row and the last
    // exit's record; that exit's rows kept to be written with this run's.
    void reconcile();
    // A checkpoint: the running balance into kalvine.ini, and every write
    // that failed made again; the last exit's record settled.
    void checkpoint();
    // Off line: only the writes that failed, made again.
    void catchUp();
    // Exit: the running balance and the strip's place written; a failure
    // is told only when warnOnFailure (nobody may be there to answer).
    void unload(bool warnOnFailure);
    // The exit's very last step, after the log's last entry: what could not
    // be written kept for the next start.
    void keepUnwritten();

    // A log entry reached the file, or did not: told once until one does.
    void logged(bool written);
    // Whether a write of the money failed and waits for the next checkpoint.
    bool behind() const;

    ConnectionBook &book() { return m_book; }
    const ConnectionBook &book() const { return m_book; }
    PeriodData &period() { return m_period; }
    const PeriodData &period() const { return m_period; }

signals:
    // Something the user must read in a warning box.
    void warning(const QString &title, const QString &text);

private:
    bool russian() const;
    PendingFile::Contents unwritten(bool balanceBehind) const;
    void settlePending();

    History &m_history;
    SettingsInForce &m_inForce;
    ActivityLog &m_log;
    const Clock &m_clock;
    ConnectionBook m_book;
    PeriodData m_period;
    PendingFile m_pending;
    qint64 m_running = 0;
    bool m_logFailureTold = false;
    // The last exit's record as read at start-up, and whether it may still
    // hold something that waits.
    std::optional<PendingFile::Contents> m_lastExit;
    bool m_pendingTaken = false;
};
