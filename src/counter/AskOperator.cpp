#include "counter/AskOperator.h"

#include "meter/OperatorBalance.h"
#include "platform/Bilingual.h"
#include "platform/MessageBox.h"
#include "values/Money.h"

#include <QAction>
#include <QWidget>

namespace {

constexpr Bilingual kReply{"Ответ оператора на %1:", "The operator's answer to %1:"};
constexpr Bilingual kOffer{"Сумма в ответе: %1. Остаток по счетчику: %2.\n"
                           "Установить остаток %1?",
                           "Amount in the answer: %1. The meter's balance: %2.\n"
                           "Put %1 in force as the balance?"};
constexpr Bilingual kNoAmount{"В ответе нет суммы; остаток не изменен.",
                              "The answer holds no amount; the balance is unchanged."};
constexpr Bilingual kApply{"Установить", "Apply"};
constexpr Bilingual kClose{"Закрыть", "Close"};

} // namespace

AskOperator::AskOperator(OperatorBalance &balance, QAction *entry, QWidget *parent)
    : QObject(parent)
    , m_balance(balance)
    , m_entry(entry)
    , m_parent(parent)
{
    connect(m_entry, &QAction::triggered, &m_balance, &OperatorBalance::ask);
    connect(&m_balance, &OperatorBalance::availabilityChanged, this, &AskOperator::refresh);
    connect(&m_balance, &OperatorBalance::replied, this, [this](const UssdRecord &reply) {
        emit historyWritten();
        showReply(reply);
    });
    connect(&m_balance, &OperatorBalance::failed, this,
            [this](const QString &title, const QString &text) {
                MessageBox::warning(m_parent, title, text);
            });
    refresh();
}

void AskOperator::refresh()
{
    const QString reason = m_balance.unavailableReason();
    m_entry->setEnabled(reason.isEmpty());
    m_entry->setToolTip(reason);
}

void AskOperator::showReply(const UssdRecord &reply)
{
    const bool russian = m_balance.russian();
    QString text = kReply.text(russian).arg(reply.code) + QLatin1String("\n\n") + reply.reply
                   + QLatin1String("\n\n");
    if (!reply.amount) {
        MessageBox::choose(m_parent, QMessageBox::Information, m_balance.title(),
                           text + kNoAmount.text(russian),
                           {{QMessageBox::Close, kClose.text(russian)}});
        return;
    }
    text += kOffer.text(russian).arg(Money::moneyText(*reply.amount),
                                     Money::moneyText(reply.estimate));
    const QMessageBox::StandardButton chosen =
        MessageBox::choose(m_parent, QMessageBox::Question, m_balance.title(), text,
                           {{QMessageBox::Apply, kApply.text(russian)},
                            {QMessageBox::Close, kClose.text(russian)}});
    if (chosen == QMessageBox::Apply && m_balance.apply(reply))
        emit historyWritten();
}
