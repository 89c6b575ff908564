#include "meter/MeterSession.h"

#include "dialup/HangUpAll.h"
#include "history/History.h"
#include "platform/Bilingual.h"
#include "platform/Clock.h"
#include "platform/ConnectionProbe.h"
#include "platform/InterfaceLanguage.h"
#include "platform/NetworkLinks.h"
#include "platform/Notifier.h"
#include "settings/AppDir.h"
#include "values/BillingPeriod.h"
#include "values/Money.h"
#include "values/TimeText.h"

namespace {

// The history could not be written: the counting and the settings go on.
constexpr Bilingual kHistoryNotWritten{
    "История соединений не записывается.\rСчет времени и остаток от этого не зависят; "
    "проверьте файл %1.",
    "The connection history is not being written.\rThe counting and the balance do not "
    "depend on it; check the file %1."};

// Disconnect left a paid link up: its name and why.
constexpr Bilingual kStillUp{"Соединение %1 не разорвано: %2. Оно по-прежнему оплачивается.",
                             "The connection %1 is still up: %2. It is still being paid for."};
constexpr Bilingual kNotYourPppd{"его pppd запущен другим пользователем",
                                 "its pppd belongs to another user"};

// The counted modem started or stopped roaming: the user pays other prices.
constexpr Bilingual kRoamingBegins{"Роуминг: %1. Действуют цены роуминга.",
                                   "Roaming: %1. Roaming prices apply."};
constexpr Bilingual kRoamingEnds{"Домашняя сеть: %1. Роуминг закончился.",
                                 "Home network: %1. Roaming has ended."};

const QString kTitle = QStringLiteral("Kalvine");

} // namespace

MeterSession::MeterSession(Services services, const QString &appDir, QObject *parent)
    : QObject(parent)
    , m_clock(services.clock)
    , m_probe(services.probe)
    , m_links(services.links)
    , m_dialUp(services.dialUp)
    , m_notifier(services.notifier)
    , m_history(services.history)
    , m_modems(services.modems)
    , m_log(Settings::logPath(appDir), services.clock)
    , m_inForce(Settings::settingsPath(appDir))
    , m_connection(services.clock, services.counters)
{
    m_reading.balance = settings().balance;
    connect(&m_links, &NetworkLinks::deactivationFailed, this, &MeterSession::tellStillUp);
    connect(&m_links, &NetworkLinks::profilesReady, this,
            [this](const QList<NetworkLinks::Profile> &profiles) {
                m_profiles = profiles;
                emit countedChoicesChanged();
            });
    connect(&m_modems, &Modems::changed, this, &MeterSession::modemsChanged);
    connect(&m_inForce, &SettingsInForce::warning, this, &MeterSession::warning);
    connect(&m_inForce, &SettingsInForce::changed, this, &MeterSession::settingsChanged);
}

void MeterSession::load()
{
    m_log.load();
    m_reading.onLine = false;
    m_connection.end();
    // A history that cannot be kept is told at the first connection; the
    // counting goes on without it.
    if (m_history.open())
        m_history.recoverCrashed();
    m_inForce.load();
    refreshPeriod();
    showBalance(settings().balance);
    m_loaded = true;
}

void MeterSession::unload(bool warnOnFailure, const std::function<void()> &closeWindows)
{
    if (!m_loaded || m_unloaded)
        return;
    m_unloaded = true;
    if (m_reading.onLine) {
        countBytes();
        recordConnection(QStringLiteral("exit"), m_clock.localNow());
    }
    StoreBalance();
    m_inForce.saveOnExit(m_reading.balance, warnOnFailure);
    if (closeWindows)
        closeWindows();
    m_log.unload();
}

const Reading &MeterSession::tick()
{
    PollConnection();
    m_reading.now = m_clock.localNow();
    return m_reading;
}

bool MeterSession::russian() const
{
    return InterfaceLanguage::russian(settings().language);
}

// A link does not outlive a suspend: the connection ends at the last tick
// before the sleep, so the sleep is never charged, and a link up after it is
// a new connection.
bool MeterSession::sleptSinceLastTick()
{
    const qint64 monotonic = m_clock.monotonicSeconds();
    const qint64 awake = m_clock.awakeSeconds();
    const bool slept =
        m_ticked && (monotonic - m_lastMonotonic) - (awake - m_lastAwake) > kSleepSeconds;
    m_ticked = true;
    m_lastMonotonic = monotonic;
    m_lastAwake = awake;
    return slept;
}

void MeterSession::PollConnection()
{
    if (sleptSinceLastTick() && m_reading.onLine)
        endConnection(QStringLiteral("suspend"), m_lastCounted);
    if (linkUp()) {
        if (!m_reading.onLine)
            beginConnection();
        // With a data limit or a price by the megabyte the counters are read
        // every tick, so the limit and the money hold to the second;
        // otherwise at the checkpoints.
        const StoredSettings &s = settings();
        if (s.dataWarnMB || s.dataLimitMB || m_connection.pricedByData())
            countBytes();
        Money();
        m_lastCounted = m_clock.localNow();
        checkpoint();
        watchLimits();
        return;
    }
    if (m_reading.onLine)
        endConnection(QStringLiteral("disconnect"), m_clock.localNow());
    StoreBalance();
    followPeriod();
}

// Any default route when nothing is chosen; otherwise the interface Link
// names, or a connection Metered or Connection counts: any of them.
bool MeterSession::linkUp() const
{
    const StoredSettings &s = settings();
    if (CountedLinks::anyDefaultRoute(s))
        return m_probe.isOnLine(QString());
    if (!s.link.isEmpty() && m_probe.isOnLine(s.link))
        return true;
    return !CountedLinks::counted(s, m_links.activated()).isEmpty();
}

// The history's name for what is paid for: the manager's connection, or
// the interface Link names when no manager holds it.
void MeterSession::nameTheConnection()
{
    const StoredSettings &s = settings();
    const QList<NetworkLinks::Active> activated = m_links.activated();
    const QList<NetworkLinks::Active> counted = CountedLinks::counted(s, activated);
    if (!counted.isEmpty()) {
        m_record.link = counted.first().interface;
        m_record.connection = counted.first().id;
        return;
    }
    m_record.link = s.link;
    m_record.connection = s.link;
    for (const NetworkLinks::Active &connection : activated) {
        if (!s.link.isEmpty() && connection.interface == s.link)
            m_record.connection = connection.id;
    }
}

void MeterSession::beginConnection()
{
    m_reading.onLine = true;
    // The first tick is a checkpoint: the row and the balance reach their
    // files together from the start.
    m_lastCheckpoint = m_clock.monotonicSeconds() - kCheckpointSeconds;
    m_limits.connectionBegins();
    LogY();
    m_record = ConnectionRecord();
    m_record.started = m_clock.localNow();
    m_record.tariff = m_inForce.tariff().line;
    nameTheConnection();
    refreshPeriod();
    const CountedConnection::Prices prices{m_inForce.tariff(), settings().correction,
                                           settings().mobile,
                                           m_periodBefore - m_periodRoamingBefore};
    m_connection.begin(prices, connectionInterfaces(), roamingNow(countedModem()));
}

// The disconnection is booked with the totals of the last tick that counted.
void MeterSession::endConnection(const QString &endedBy, const QDateTime &endedAt)
{
    m_reading.onLine = false;
    countBytes();
    // Data moved since the last tick costs its money when the plan prices
    // data; its time was counted to the last tick.
    if (m_connection.pricedByData()) {
        const Money::Charge charge = m_connection.charge(settings().balance);
        m_reading.money = charge.money;
        showBalance(charge.balance);
    }
    // The period's data keeps what this connection moved.
    m_periodBefore += qint64(m_connection.bytes().total());
    m_periodRoamingBefore += m_connection.roamingBytes();
    LogN();
    SaveSettings();
    recordConnection(endedBy, endedAt);
    m_connection.end();
    emit connectionEnded();
}

void MeterSession::Money()
{
    const std::optional<Modems::Modem> modem = countedModem();
    const Money::Charge charge = m_connection.count(settings().balance, roamingNow(modem));
    if (modem && !modem->operatorName.isEmpty())
        m_record.operatorName = modem->operatorName;
    m_reading.elapsed = m_connection.elapsed();
    m_reading.money = charge.money;
    // Its colour follows once the tick has read the bytes (watchLimits).
    m_reading.balance = charge.balance;
}

// The balance counter turns red at the money's threshold, and at the data's.
void MeterSession::showBalance(qint64 balance)
{
    m_reading.balance = balance;
    m_reading.lowBalance = Limits::low(settings(), balance, periodData());
}

// The interfaces that carry the connection: the network manager's counted
// connections', or Link's, or those the default routes lead through.
QStringList MeterSession::connectionInterfaces() const
{
    const StoredSettings &s = settings();
    QStringList interfaces;
    for (const NetworkLinks::Active &connection : CountedLinks::counted(s, m_links.activated()))
        interfaces.append(connection.interface);
    if (!s.link.isEmpty())
        interfaces.append(s.link);
    if (CountedLinks::anyDefaultRoute(s))
        interfaces = m_probe.defaultRouteInterfaces();
    interfaces.removeAll(QStringLiteral("lo"));
    interfaces.removeAll(QString());
    interfaces.removeDuplicates();
    return interfaces;
}

void MeterSession::countBytes()
{
    m_connection.countBytes();
}

qint64 MeterSession::periodData() const
{
    return m_periodBefore + (m_reading.onLine ? qint64(m_connection.bytes().total()) : 0);
}

// The billing period of today and what the history holds of its data.
void MeterSession::refreshPeriod()
{
    const int day = settings().periodDay;
    m_periodStart = BillingPeriod::start(m_clock.localNow().date(), day);
    const History::Data data =
        m_history.dataBetween(m_periodStart, BillingPeriod::next(m_periodStart, day));
    m_periodBefore = data.total;
    m_periodRoamingBefore = data.roaming;
}

// Off line the billing period follows the calendar: a new period starts
// with no data, and the balance counter is no longer red for the old one's.
void MeterSession::followPeriod()
{
    if (BillingPeriod::start(m_clock.localNow().date(), settings().periodDay) == m_periodStart)
        return;
    refreshPeriod();
    showBalance(m_reading.balance);
}

void MeterSession::watchLimits()
{
    const Limits::Verdict verdict =
        m_limits.watch(settings(), m_reading.balance, periodData(), m_periodStart);
    if (verdict.warnedPeriod)
        m_inForce.setDataWarned(*verdict.warnedPeriod);
    for (const QString &notice : verdict.notices)
        m_notifier.notify(kTitle, notice);
    if (verdict.hangUp)
        hangUp();
    // The balance counter's colour, from the money and the bytes of this tick.
    showBalance(m_reading.balance);
}

// A limit, what is counted or the billing period changed: the balance
// counter's colour follows at once.
void MeterSession::settingsChanged()
{
    if (!m_reading.onLine)
        refreshPeriod();
    showBalance(m_reading.balance);
    emit balanceChanged();
}

void MeterSession::StoreBalance()
{
    m_inForce.setBalance(m_reading.balance);
}

void MeterSession::hangUp()
{
    m_stillUpTold.clear();
    const QList<NetworkLinks::Active> activated = m_links.activated();
    // A pppd the manager runs is the manager's to end: signalled, it would
    // only make the manager dial again.
    const QStringList refused =
        HangUpAll(m_dialUp, CountedLinks::managedInterfaces(activated));
    for (const NetworkLinks::Active &connection : CountedLinks::toHangUp(settings(), activated))
        m_links.deactivate(connection);
    for (const QString &name : refused)
        tellStillUp(name, kNotYourPppd.text(russian()));
}

// A Disconnect that leaves a paid link up must not pass for one that worked:
// the user keeps paying. Told on the desktop and on standard error.
void MeterSession::tellStillUp(const QString &name, const QString &reason)
{
    if (m_stillUpTold.contains(name))
        return;
    m_stillUpTold.append(name);
    m_notifier.notify(kTitle, kStillUp.text(russian()).arg(name, reason));
    qWarning("Kalvine: %s is still up: %s", qPrintable(name), qPrintable(reason));
}

std::optional<Modems::Modem> MeterSession::countedModem() const
{
    const QList<Modems::Modem> all = m_modems.modems();
    if (all.isEmpty())
        return std::nullopt;
    const QString chosen = settings().mobile.modem;
    if (!chosen.isEmpty())
        return modems::counted(all, QString(), chosen);
    const QStringList counted = m_reading.onLine ? connectionInterfaces() : QStringList();
    bool paidElsewhere = false;
    for (const NetworkLinks::Active &connection : m_links.activated()) {
        if (m_reading.onLine && !counted.contains(connection.interface))
            continue;
        if (!connection.modemPath.isEmpty())
            return modems::counted(all, connection.modemPath, connection.modemId);
        // On line through a link the network manager holds without a
        // modem: no modem is paid for.
        paidElsewhere = paidElsewhere || m_reading.onLine;
    }
    if (paidElsewhere)
        return std::nullopt;
    return modems::counted(all, QString(), QString());
}

// Whether the counted modem roams now. A modem searching for a network, or
// gone for a moment, keeps the prices it had. Each change is told once.
bool MeterSession::roamingNow(const std::optional<Modems::Modem> &modem)
{
    if (!modem)
        return m_roaming;
    if (modem->registration != Modems::Registration::Home
        && modem->registration != Modems::Registration::Roaming)
        return m_roaming;
    const bool roaming = modem->registration == Modems::Registration::Roaming;
    if (roaming != m_roaming) {
        m_roaming = roaming;
        tellRoaming(*modem, roaming);
    }
    return m_roaming;
}

void MeterSession::tellRoaming(const Modems::Modem &modem, bool roaming)
{
    const QString network = modem.operatorName.isEmpty() ? modem.operatorCode : modem.operatorName;
    const Bilingual &text = roaming ? kRoamingBegins : kRoamingEnds;
    m_notifier.notify(kTitle, text.text(russian()).arg(network));
}

CountedLinks::Choices MeterSession::countedChoices()
{
    return CountedLinks::choices(m_profiles, m_probe.interfaces(), settings(), russian());
}

void MeterSession::askCountedChoices()
{
    m_links.requestProfiles();
}

// The connection's row: written at its first tick, then brought up to date
// at every checkpoint and at its end, so a crash leaves the last checkpoint
// in it.
void MeterSession::recordConnection(const QString &endedBy, const QDateTime &endedAt)
{
    m_record.ended = endedAt;
    m_record.seconds = m_reading.elapsed;
    m_record.money = m_reading.money;
    m_record.balance = m_reading.balance;
    m_record.endedBy = endedBy;
    m_record.roamed = m_connection.roamed();
    m_record.roamingBytes = m_connection.roamingBytes();
    const ByteCount &bytes = m_connection.bytes();
    if (bytes.counting()) {
        m_record.received = qint64(bytes.received());
        m_record.sent = qint64(bytes.sent());
    }
    bool written = false;
    if (m_record.id == 0) {
        m_record.id = m_history.begin(m_record);
        written = m_record.id != 0 && (endedBy.isEmpty() || m_history.update(m_record));
    } else {
        written = m_history.update(m_record);
    }
    if (written)
        emit historyWritten();
    if (written || m_historyFailureTold)
        return;
    m_historyFailureTold = true;
    emit warning(kTitle, kHistoryNotWritten.text(russian()).arg(m_history.path()));
}

// The row and the running balance reach their files together, so that after
// a crash the history and the balance tell the same story.
void MeterSession::checkpoint()
{
    const qint64 now = m_clock.monotonicSeconds();
    if (now - m_lastCheckpoint < kCheckpointSeconds)
        return;
    m_lastCheckpoint = now;
    countBytes();
    recordConnection(QString(), m_lastCounted);
    m_inForce.saveBalance(m_reading.balance);
}

void MeterSession::LogY()
{
    m_log.connection();
}

// The three counters as the last tick that counted showed them.
void MeterSession::LogN()
{
    m_log.disconnection(TimeText::timeText(m_reading.elapsed), Money::moneyText(m_reading.money),
                        Money::balanceText(m_reading.balance));
}

void MeterSession::reload(const StoredSettings &base)
{
    m_inForce.reload(base);
    showBalance(m_reading.balance);
    emit balanceChanged();
}

bool MeterSession::rereadTariffsAndSlots()
{
    return m_inForce.rereadTariffsAndSlots();
}

void MeterSession::setPlace(int left, int top)
{
    m_inForce.setPlace(left, top);
}

// The save at the end of a connection. The balance of a connection that just
// ended must not wait for the next good save when the list is refused: it
// reaches the file on its own.
void MeterSession::SaveSettings()
{
    StoreBalance();
    const Settings::SaveOutcome outcome = m_inForce.save(settings(), m_reading.balance);
    if (outcome == Settings::SaveOutcome::EmptyList || outcome == Settings::SaveOutcome::NoTick)
        m_inForce.saveBalance(m_reading.balance);
}

Settings::SaveOutcome MeterSession::commitEdited(const StoredSettings &edited, bool balanceTyped)
{
    m_inForce.commitLanguageAndAltMode(edited.language, edited.altMode);
    // The dialog's own fields; everything else (the place, what is counted,
    // the limits, set elsewhere meanwhile) stays as it is in force.
    StoredSettings settings = this->settings();
    if (balanceTyped)
        settings.balance = edited.balance;
    settings.tariffs = edited.tariffs;
    settings.correction = edited.correction;
    settings.showMoney = edited.showMoney;
    settings.showOstat = edited.showOstat;
    settings.showTsys = edited.showTsys;
    settings.programs = edited.programs;
    return putInForce(settings);
}

Settings::SaveOutcome MeterSession::setBalance(qint64 balance)
{
    StoredSettings settings = this->settings();
    // The balance is the one now: on line, before the connection it was the
    // connection's money more.
    settings.balance = balance + (m_reading.onLine ? m_reading.money : 0);
    return putInForce(settings);
}

Settings::SaveOutcome MeterSession::putInForce(const StoredSettings &settings)
{
    // On line the typed balance is the one before the connection, which has
    // cost its money since.
    const qint64 running = settings.balance - (m_reading.onLine ? m_reading.money : 0);
    const Settings::SaveOutcome outcome = m_inForce.save(settings, running);
    if (outcome != Settings::SaveOutcome::Saved && outcome != Settings::SaveOutcome::NotWritten)
        return outcome;
    // The file now holds the running balance: the row goes with it.
    if (m_reading.onLine)
        recordConnection(QString(), m_lastCounted);
    showBalance(running);
    emit balanceChanged();
    return outcome;
}
