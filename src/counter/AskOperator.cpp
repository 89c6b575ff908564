/*
 * Ties the strip's balance entry to an OperatorBalance. The entry's state and tool tip follow the
 * balance's unavailable reason, and a frameless note shows while a request runs. Each reply or
 * failure opens a box placed beside the strip. The constructor connects the entry's trigger to
 * ask() and the balance's signals to the handlers, then refreshes once so the entry starts as the
 * balance stands. A reply emits historyWritten before its box opens, and again when the user's
 * Apply succeeds.
 */
#include "counter/AskOperator.h"

#include "counter/BesideStrip.h"
#include "counter/PlaceBeside.h"
#include "meter/OperatorBalance.h"
#include "options/LanguageTable.h"
#include "platform/Bilingual.h"
#include "values/Money.h"
#include "values/ReplyCurrency.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

namespace {

constexpr Bilingual kReply{"Ответ оператора на %1:", "The operator's answer to %1:"};
// %1 is the reply's amount and %2 the meter's estimate, both written by Money::moneyText.
constexpr Bilingual kOffer{"Сумма в ответе: %1. Остаток по счетчику: %2.\n"
                           "Установить остаток %1?",
                           "Amount in the answer: %1. The meter's balance: %2.\n"
                           "Put %1 in force as the balance?"};
// %1 is the amount, %2 the currency ReplyCurrency::foreign found in the reply's text, and %3 the
// meter's estimate.
constexpr Bilingual kForeign{"Сумма в ответе: %1 %2 — это не рубли. Остаток по счетчику: %3.\n"
                             "Остаток не изменен. Установить %1 руб. все равно можно, "
                             "если сумма на самом деле в рублях.",
                             "Amount in the answer: %1 %2, which is not roubles. The meter's "
                             "balance: %3.\nThe balance is unchanged. %1 roubles can still be "
                             "put in force if the amount is in roubles after all."};
constexpr Bilingual kApplyForeign{"Это рубли: установить", "It is roubles: apply"};
constexpr Bilingual kNoAmount{"В ответе нет суммы; остаток не изменен.",
                              "The answer holds no amount; the balance is unchanged."};
constexpr Bilingual kApply{"Установить", "Apply"};
constexpr Bilingual kClose{"Закрыть", "Close"};

// The entry and the note while the operator has not answered yet.
constexpr Bilingual kAskingEntry{"Запрос баланса у оператора: ждем ответа…",
                                 "Asking the operator for the balance: waiting for the answer…"};
constexpr Bilingual kAskingNote{"Ждем ответа оператора о балансе…",
                                "Waiting for the operator's answer on the balance…"};

} // namespace

AskOperator::AskOperator(OperatorBalance &balance, QAction *entry, QWidget *strip)
    : QObject(strip)
    , m_balance(balance)
    , m_entry(entry)
    , m_strip(strip)
{
    // A note like a tool tip that takes no focus: the user may go on
    // working while the network answers.
    LblAsking = new QLabel(strip, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    LblAsking->setObjectName(QStringLiteral("LblAsking"));
    LblAsking->setAttribute(Qt::WA_ShowWithoutActivating);
    LblAsking->setFrameStyle(QFrame::Box | QFrame::Plain);
    LblAsking->setMargin(6);
    LblAsking->setBackgroundRole(QPalette::ToolTipBase);
    LblAsking->setForegroundRole(QPalette::ToolTipText);
    LblAsking->setAutoFillBackground(true);

    connect(m_entry, &QAction::triggered, &m_balance, &OperatorBalance::ask);
    connect(&m_balance, &OperatorBalance::availabilityChanged, this, &AskOperator::refresh);
    // The history signal goes first, because showReply() waits in choose() until the user presses
    // a button.
    connect(&m_balance, &OperatorBalance::replied, this, [this](const UssdRecord &reply) {
        emit historyWritten();
        showReply(reply);
    });
    connect(&m_balance, &OperatorBalance::failed, this,
            [this](const QString &title, const QString &text) {
                MessageBox::warning(m_strip, title, text, place());
            });
    // Without this call, the entry would keep its enabled state and text until the balance first
    // changed.
    refresh();
}

void AskOperator::refresh()
{
    // An empty reason enables the entry and clears its tool tip; any other reason disables it and
    // shows why.
    const QString reason = m_balance.unavailableReason();
    m_entry->setEnabled(reason.isEmpty());
    m_entry->setToolTip(reason);
    showAsking(m_balance.asking());
}

// The entry's own text is left as the language tables wrote it, but for
// the time a request is going on.
void AskOperator::showAsking(bool asking)
{
    const bool russian = m_balance.russian();
    if (asking) {
        m_entry->setText(kAskingEntry.text(russian));
        LblAsking->setText(kAskingNote.text(russian));
        LblAsking->adjustSize();
        // The note is sized to its text first, so beside() places it by its real size.
        LblAsking->move(beside(LblAsking->size()));
        LblAsking->show();
    } else {
        // Only a text this object put there is restored, from the language table keyed by the
        // entry's object name. An idle refresh then leaves the entry's text alone.
        if (m_entryAsking)
            m_entry->setText(LanguageTable::text(m_entry->objectName().toLatin1().constData(),
                                                 russian));
        LblAsking->hide();
    }
    m_entryAsking = asking;
}

QPoint AskOperator::beside(const QSize &outer) const
{
    // besideStrip() returns a placing function, called here at once with the outer size.
    return Counter::besideStrip(m_strip)(outer);
}

MessageBox::Place AskOperator::place() const
{
    return Counter::besideStrip(m_strip);
}

void AskOperator::showReply(const UssdRecord &reply)
{
    const bool russian = m_balance.russian();
    QString text = kReply.text(russian).arg(reply.code) + QLatin1String("\n\n") + reply.reply
                   + QLatin1String("\n\n");
    // With no amount there is nothing to offer: the box has a single Close button.
    if (!reply.amount) {
        MessageBox::choose(m_strip, QMessageBox::Information, m_balance.title(),
                           text + kNoAmount.text(russian),
                           {{QMessageBox::Close, kClose.text(russian)}}, place());
        return;
    }
    // An amount in another money is not offered as the balance: only a
    // button that says the user takes it for roubles puts it in force.
    const QString foreign = ReplyCurrency::foreign(reply.reply);
    // An empty currency gives the plain offer and an Apply button. A foreign one names the
    // currency, and only the button saying the amount is roubles applies it.
    if (foreign.isEmpty())
        text += kOffer.text(russian).arg(Money::moneyText(*reply.amount),
                                         Money::moneyText(reply.estimate));
    else
        text += kForeign.text(russian).arg(Money::moneyText(*reply.amount), foreign,
                                           Money::moneyText(reply.estimate));
    // Close is last: Enter and Escape leave the balance as it is.
    const QMessageBox::StandardButton chosen = MessageBox::choose(
        m_strip, foreign.isEmpty() ? QMessageBox::Question : QMessageBox::Warning,
        m_balance.title(), text,
        {{QMessageBox::Apply, (foreign.isEmpty() ? kApply : kApplyForeign).text(russian)},
         {QMessageBox::Close, kClose.text(russian)}},
        place());
    // The signal is sent only when apply() reports success; Close, Escape or a failed apply send
    // nothing.
    if (chosen == QMessageBox::Apply && m_balance.apply(reply))
        emit historyWritten();
}
