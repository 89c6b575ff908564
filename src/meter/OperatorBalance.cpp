/*
 * Asks the mobile operator for the account balance by USSD through the counted modem, and turns
 * the answer into a history record or a failure text. ask checks unavailableReason first,
 * remembers the operator, starts the request and signals availabilityChanged; the Ussd service's
 * answered signal then brings the result back here. A reply is added to the history with the
 * amount read from its text and the meter's running balance beside it, and apply can later make
 * that amount the meter's balance. Availability is signalled again when the modems or the settings
 * change, and when a request starts or ends.
 */
#include "meter/OperatorBalance.h"

#include "history/History.h"
#include "meter/MeterSession.h"
#include "platform/Bilingual.h"
#include "platform/Clock.h"
#include "platform/InterfaceLanguage.h"
#include "values/UssdAmount.h"

#include <array>
#include <utility>

namespace {

constexpr Bilingual kTitle{"Баланс у оператора", "Operator's balance"};

constexpr Bilingual kNoService{"ModemManager не запущен", "ModemManager is not running"};
constexpr Bilingual kNoModem{"Нет модема", "No modem"};
constexpr Bilingual kNoCode{"Код запроса баланса не задан (Статистика, Мобильный тариф)",
                            "No balance request code is set (Statistics, Mobile plan)"};
constexpr Bilingual kAsking{"Запрос уже идет", "A request is going on"};

// What each failure tells the user; %1 is the service's own words or the
// operator's text, %2 the seconds waited.
const std::array<std::pair<UssdAnswer::Outcome, Bilingual>, 6> kFailures = {{
    {UssdAnswer::Outcome::NoModem,
     {"Модем не найден: ModemManager его не знает.", "No modem: ModemManager knows none."}},
    {UssdAnswer::Outcome::Busy,
     {"Модем занят другим запросом USSD. Попробуйте позже.",
      "The modem is busy with another USSD request. Try again later."}},
    {UssdAnswer::Outcome::TimedOut,
     {"Оператор не ответил за %2 с.", "The operator did not answer within %2 s."}},
    {UssdAnswer::Outcome::NotAuthorized,
     {"Система не разрешила запрос USSD (polkit, org.freedesktop.ModemManager1.USSD).",
      "The system did not allow the USSD request (polkit, "
      "org.freedesktop.ModemManager1.USSD)."}},
    {UssdAnswer::Outcome::NetworkError,
     {"Сеть не выполнила запрос: %1", "The network did not carry out the request: %1"}},
    {UssdAnswer::Outcome::Menu,
     {"Оператор прислал меню, на которое Kalvine не отвечает; оно закрыто.\n\n%1",
      "The operator sent a menu, which Kalvine does not answer; it was closed.\n\n%1"}},
}};

} // namespace

OperatorBalance::OperatorBalance(MeterSession &meter, Ussd &ussd, QObject *parent)
    : QObject(parent)
    , m_meter(meter)
    , m_ussd(ussd)
{
    connect(&m_ussd, &Ussd::answered, this, &OperatorBalance::answered);
    connect(&m_meter, &MeterSession::modemsChanged, this, &OperatorBalance::availabilityChanged);
    connect(&m_meter.settingsInForce(), &SettingsInForce::changed, this,
            &OperatorBalance::availabilityChanged);
    // After each connection is booked, the balance is asked for on its own when the mobile
    // settings say so; ask returns false without a request when it is unavailable.
    connect(&m_meter, &MeterSession::connectionEnded, this, [this] {
        if (m_meter.settings().mobile.ussdAfterConnection)
            ask();
    });
}

bool OperatorBalance::russian() const
{
    return InterfaceLanguage::russian(m_meter.settings().language);
}

QString OperatorBalance::title() const
{
    return kTitle.text(russian());
}

QString OperatorBalance::unavailableReason() const
{
    // The checks run in order and only the first failure is told: with no modem service and no
    // code set, the reason is kNoService. An empty string means a request may start.
    const Bilingual *reason = nullptr;
    if (!m_meter.modemService())
        reason = &kNoService;
    else if (!m_meter.countedModem())
        reason = &kNoModem;
    else if (m_meter.settings().mobile.ussdCode.isEmpty())
        reason = &kNoCode;
    else if (m_ussd.busy())
        reason = &kAsking;
    return reason ? reason->text(russian()) : QString();
}

bool OperatorBalance::ask()
{
    if (!unavailableReason().isEmpty())
        return false;
    // The check above is empty only when countedModem has a value, so the optional is read here.
    const Modems::Modem modem = *m_meter.countedModem();
    // The operator's name, or its code when the modem has no name, is kept for the answer, which
    // arrives later by signal.
    m_operator = modem.operatorName.isEmpty() ? modem.operatorCode : modem.operatorName;
    const bool started = m_ussd.request(modem.path, m_meter.settings().mobile.ussdCode);
    // Signalled whether or not the request started, since the service's busy state may have
    // changed.
    emit availabilityChanged();
    return started;
}

void OperatorBalance::answered(const UssdAnswer &answer)
{
    emit availabilityChanged();
    if (answer.outcome == UssdAnswer::Outcome::Replied) {
        UssdRecord reply;
        reply.answered = m_meter.clock().localNow();
        reply.code = answer.code;
        reply.operatorName = m_operator;
        reply.reply = answer.text;
        // The amount may hold nothing when the text gives none; apply then refuses the record.
        reply.amount = ussdAmount::kopecks(answer.text);
        // The meter's own running balance at the moment of the answer, kept beside the operator's
        // amount.
        reply.estimate = m_meter.runningBalance();
        reply.id = m_meter.history().addUssd(reply);
        emit replied(reply);
        return;
    }
    // An outcome found neither here nor as Replied emits nothing.
    for (const auto &[outcome, text] : kFailures) {
        if (outcome == answer.outcome) {
            const QString detail = answer.outcome == UssdAnswer::Outcome::Menu ? answer.text
                                                                               : answer.error;
            // The seconds first: the service's words may hold a "%2" of their own.
            QString told = text.text(russian());
            // The timeout is divided by 1000 into whole seconds: 30000 becomes "30".
            told.replace(QLatin1String("%2"), QString::number(m_ussd.timeout() / 1000));
            told.replace(QLatin1String("%1"), detail);
            emit failed(title(), told);
            return;
        }
    }
}

bool OperatorBalance::apply(const UssdRecord &reply)
{
    // No amount was read from the reply: the balance stays and the record is not marked.
    if (!reply.amount)
        return false;
    // A balance alone has no empty tariff list or missing tick to refuse.
    m_meter.setBalance(*reply.amount);
    // The history record is marked applied once the amount has gone to the meter as a user-set
    // balance.
    m_meter.history().markUssdApplied(reply.id);
    return true;
}
