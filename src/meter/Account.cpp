#include "meter/Account.h"

#include "history/History.h"
#include "meter/ActivityLog.h"
#include "meter/StartBalance.h"
#include "platform/Bilingual.h"
#include "platform/Clock.h"
#include "platform/InterfaceLanguage.h"
#include "settings/SettingsInForce.h"
#include "values/Money.h"

#include <QFileInfo>
#include <QLocale>

#include <cstdio>

namespace {

// The log could not be written: its entries wait for the file.
constexpr Bilingual kLogNotWritten{
    "Журнал %1 не записывается.\rЗаписи не потеряны: они будут добавлены в него, когда файл "
    "снова можно будет записать.",
    "The log %1 cannot be written.\rIts entries are not lost: they are added to it as soon as "
    "the file can be written again."};
// Which balance a start took when the files disagreed, and why.
constexpr Bilingual kBalanceFromPending{
    "Остаток %1 взят из записи, сделанной при прошлом выходе: тогда его не удалось записать в "
    "файл %2 (там остался %3).",
    "The balance %1 is taken from the record the last exit made: it could not be written to "
    "%2 then (which still held %3)."};
constexpr Bilingual kBalanceFromHistory{
    "Остаток %1 взят из истории соединений: соединение, закончившееся %4, не попало в файл %2 "
    "(там остался %3).",
    "The balance %1 is taken from the connection history: the connection that ended %4 did "
    "not reach %2 (which still held %3)."};
constexpr Bilingual kBalanceFileNewer{
    "Файл %2 изменён после прошлого выхода, который не смог его записать: оставлен его остаток "
    "%1, а не %3 из записи того выхода.",
    "%2 was changed after the last exit, which could not write it: its balance %1 is kept, "
    "not the %3 that exit recorded."};

const QString kTitle = QStringLiteral("Kalvine");

} // namespace

Account::Account(History &history, SettingsInForce &inForce, ActivityLog &log, const Clock &clock,
                 QString pendingPath, QObject *parent)
    : QObject(parent)
    , m_history(history)
    , m_inForce(inForce)
    , m_log(log)
    , m_clock(clock)
    , m_book(history)
    , m_period(history, m_book)
    , m_pending(std::move(pendingPath))
    , m_running(inForce.settings().balance)
{
}

qint64 Account::before() const
{
    return m_inForce.settings().balance;
}

qint64 Account::stored() const
{
    return m_inForce.storedBalance();
}

void Account::settle()
{
    m_inForce.setBalance(m_running);
}

bool Account::russian() const
{
    return InterfaceLanguage::russian(m_inForce.settings().language);
}

bool Account::behind() const
{
    return m_book.behind() || m_inForce.behind() || !m_log.waiting().isEmpty();
}

void Account::takeLastExit()
{
    m_lastExit = m_pending.read();
    if (m_lastExit)
        m_log.keep(m_lastExit->logLines);
}

void Account::reconcile()
{
    const std::optional<PendingFile::Contents> &pending = m_lastExit;
    StartBalance::Sources sources;
    if (m_inForce.fileBalanceUsable())
        sources.file = before();
    sources.fileWritten = QFileInfo(m_inForce.path()).lastModified();
    if (pending) {
        m_pendingTaken = true;
        sources.pending = {pending->balance, pending->written, pending->fileBalance};
        // Its rows go into the history before this run's; they are the
        // period's data meanwhile.
        m_book.keep(pending->rows, pending->stored);
    }
    const QList<ConnectionRecord> newest = m_history.page(nullptr, 1);
    if (!newest.isEmpty())
        sources.newestRow = {newest.first().balance, newest.first().ended};

    const StartBalance::Verdict verdict = StartBalance::decide(sources).value_or(
        StartBalance::Verdict{StartBalance::Source::File, before()});
    // A file without a usable balance stands for the one in force meanwhile.
    const qint64 fileBalance = sources.file.value_or(before());
    const Bilingual *told = nullptr;
    qint64 other = fileBalance;
    switch (verdict.source) {
    case StartBalance::Source::Pending:
        if (pending->balance != fileBalance || pending->balanceBehind)
            told = &kBalanceFromPending;
        break;
    case StartBalance::Source::History:
        // A balance the file holds beyond the range was told already.
        if (sources.file)
            told = &kBalanceFromHistory;
        break;
    case StartBalance::Source::File:
        if (pending && pending->balance != fileBalance) {
            told = &kBalanceFileNewer;
            other = pending->balance;
        }
        break;
    }
    m_running = verdict.balance;
    if (verdict.source != StartBalance::Source::File) {
        settle();
        m_inForce.saveBalance(m_running);
    }
    if (told) {
        QString text = told->text(russian()).arg(Money::balanceText(verdict.balance),
                                                 m_inForce.path(), Money::balanceText(other));
        if (told == &kBalanceFromHistory)
            text = text.arg(QLocale().toString(newest.first().ended, QLocale::ShortFormat));
        emit warning(kTitle, text);
    }
    if (m_pendingTaken) {
        m_book.retry();
        logged(m_log.retry());
        settlePending();
    }
}

// The row and the running balance reach their files together, so that after
// a crash the history and the balance tell the same story; the meter has
// written the row just before.
void Account::checkpoint()
{
    if (m_inForce.behind())
        m_inForce.catchUp(m_running);
    else
        m_inForce.saveBalance(m_running);
    if (!m_log.waiting().isEmpty())
        logged(m_log.retry());
    settlePending();
}

void Account::catchUp()
{
    m_book.retry();
    m_inForce.catchUp(m_running);
    if (!m_log.waiting().isEmpty())
        logged(m_log.retry());
    settlePending();
}

void Account::unload(bool warnOnFailure)
{
    m_book.retry();
    settle();
    m_inForce.saveOnExit(m_running, warnOnFailure);
}

PendingFile::Contents Account::unwritten(bool balanceBehind) const
{
    PendingFile::Contents contents;
    contents.written = m_clock.localNow();
    contents.balance = m_running;
    contents.fileBalance = stored();
    contents.balanceBehind = balanceBehind;
    contents.rows = m_book.unwritten();
    for (const ConnectionRecord &row : contents.rows) {
        if (row.id != 0)
            contents.stored.insert(row.id, m_book.stored(row.id));
    }
    contents.logLines = m_log.waiting();
    return contents;
}

void Account::settlePending()
{
    if (!m_pendingTaken)
        return;
    if (!m_book.behind() && m_log.waiting().isEmpty()) {
        if (m_pending.remove())
            m_pendingTaken = false;
        return;
    }
    // What is still waiting replaces the record, so a row that landed is
    // never added twice by a start after a crash.
    m_pending.write(unwritten(false));
}

// After the log's last entry: what the exit could not write waits for the
// next start, which the user may make long after.
void Account::keepUnwritten()
{
    const bool balanceBehind = m_inForce.balanceBehind() || stored() != m_running;
    if (!balanceBehind && !m_book.behind() && m_log.waiting().isEmpty()) {
        m_pending.remove();
        return;
    }
    // Nobody may be there to read a box: standard error says where it went.
    if (m_pending.write(unwritten(balanceBehind)))
        std::fprintf(stderr, "kalvine: the balance %s and what could not be written are kept in %s "
                             "for the next start\n",
                     qPrintable(Money::balanceText(m_running)), qPrintable(m_pending.path()));
    else
        std::fprintf(stderr, "kalvine: could not keep the balance %s anywhere: %s cannot be written\n",
                     qPrintable(Money::balanceText(m_running)), qPrintable(m_pending.path()));
}

void Account::logged(bool written)
{
    if (written) {
        m_logFailureTold = false;
        return;
    }
    if (m_logFailureTold)
        return;
    m_logFailureTold = true;
    emit warning(kTitle, kLogNotWritten.text(russian()).arg(m_log.path()));
}
