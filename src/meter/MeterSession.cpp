#include "meter/MeterSession.h"

#include "dialup/HangUpAll.h"
#include "meter/CountedLinks.h"
#include "history/History.h"
#include "platform/Clock.h"
#include "platform/ConnectionProbe.h"
#include "platform/NetworkLinks.h"
#include "platform/Notifier.h"
#include "settings/AppDir.h"
#include "values/BillingPeriod.h"
#include "values/DataSize.h"
#include "platform/Bilingual.h"
#include "values/Money.h"
#include "settings/SaveWarning.h"
#include "values/TimeText.h"

namespace {

// The desktop notification of a low balance: the balance and the threshold
// fill the two places.
constexpr Bilingual kLowBalance{"Остаток на счете %1: не больше порога %2.",
                                "The balance of the account is %1, at or below %2."};

// The history could not be written: the counting and the settings go on.
constexpr Bilingual kHistoryNotWritten{
    "История соединений не записывается.\rСчет времени и остаток от этого не зависят; "
    "проверьте файл %1.",
    "The connection history is not being written.\rThe counting and the balance do not "
    "depend on it; check the file %1."};

// The billing period's data reached the user's warning: the data and the
// threshold fill the two places.
constexpr Bilingual kDataWarn{"За расчетный период передано %1: не меньше порога %2.",
                              "%1 transferred this billing period, at or above %2."};

// Disconnect left a paid link up: its name and why.
constexpr Bilingual kStillUp{"Соединение %1 не разорвано: %2. Оно по-прежнему оплачивается.",
                             "The connection %1 is still up: %2. It is still being paid for."};
constexpr Bilingual kNotYourPppd{"его pppd запущен другим пользователем",
                                 "its pppd belongs to another user"};

const QString kTitle = QStringLiteral("Kalvine");

} // namespace

MeterSession::MeterSession(Services services, const QString &appDir, QObject *parent)
    : QObject(parent)
    , m_clock(services.clock)
    , m_probe(services.probe)
    , m_links(services.links)
    , m_counters(services.counters)
    , m_dialUp(services.dialUp)
    , m_notifier(services.notifier)
    , m_history(services.history)
    , m_log(Settings::logPath(appDir), services.clock)
    , m_file(Settings::settingsPath(appDir))
    , m_time(services.clock)
{
    m_reading.balance = m_settings.balance;
    connect(&m_links, &NetworkLinks::deactivationFailed, this, &MeterSession::tellStillUp);
}

void MeterSession::load()
{
    m_log.load();
    m_reading.onLine = false;
    m_time.reset();
    // A history that cannot be kept is told at the first connection; the
    // counting goes on without it.
    if (m_history.open())
        m_history.recoverCrashed();
    LoadSettings(m_settings);
    refreshPeriod();
    showBalance(m_reading.balance);
    m_loaded = true;
}

void MeterSession::unload(bool warnOnFailure)
{
    if (!m_loaded || m_unloaded)
        return;
    m_unloaded = true;
    if (m_reading.onLine)
        recordConnection(QStringLiteral("exit"), m_clock.localNow());
    StoreBalance();
    if (m_file.SaveOnExit(m_reading.balance, m_settings.left, m_settings.top))
        m_storedBalance = m_reading.balance;
    else if (warnOnFailure)
        warnIfNotSaved();
    m_log.unload();
}

const Reading &MeterSession::tick()
{
    PollConnection();
    m_reading.now = m_clock.localNow();
    return m_reading;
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
        m_reading.elapsed = m_time.elapsed(m_settings.correction);
        Money();
        m_lastCounted = m_clock.localNow();
        // The row of a new connection is written at its first tick.
        if (m_record.id == 0 && !m_recordTried) {
            m_recordTried = true;
            recordConnection(QString(), m_lastCounted);
        }
        // With a data limit the counters are read every tick, so the limit
        // holds to the second; otherwise at the checkpoints.
        if (m_settings.dataWarnMB || m_settings.dataLimitMB)
            countBytes();
        checkpoint();
        watchLimits();
        watchDataLimits();
        return;
    }
    if (m_reading.onLine)
        endConnection(QStringLiteral("disconnect"), m_clock.localNow());
    m_time.reset();
    StoreBalance();
}

// Any default route when nothing is chosen; otherwise the interface Link
// names, or a connection Metered or Connection counts: any of them.
bool MeterSession::linkUp() const
{
    if (CountedLinks::anyDefaultRoute(m_settings))
        return m_probe.isOnLine(QString());
    if (!m_settings.link.isEmpty() && m_probe.isOnLine(m_settings.link))
        return true;
    return !CountedLinks::counted(m_settings, m_links.activated()).isEmpty();
}

// The history's name for what is paid for: the manager's connection, or
// the interface Link names when no manager holds it.
void MeterSession::nameTheConnection()
{
    const QList<NetworkLinks::Active> activated = m_links.activated();
    const QList<NetworkLinks::Active> counted = CountedLinks::counted(m_settings, activated);
    if (!counted.isEmpty()) {
        m_record.link = counted.first().interface;
        m_record.connection = counted.first().id;
        return;
    }
    m_record.link = m_settings.link;
    m_record.connection = m_settings.link;
    for (const NetworkLinks::Active &connection : activated) {
        if (!m_settings.link.isEmpty() && connection.interface == m_settings.link)
            m_record.connection = connection.id;
    }
}

void MeterSession::beginConnection()
{
    m_reading.onLine = true;
    m_lastCheckpoint = m_clock.monotonicSeconds();
    m_lowBalanceTold = false;
    m_hungUpAtZero = false;
    LogY();
    m_record = ConnectionRecord();
    m_recordTried = false;
    m_record.started = m_clock.localNow();
    m_record.tariff = m_tariff.line;
    nameTheConnection();
    m_bytes.start(connectionInterfaces(), m_counters);
    refreshPeriod();
    m_hungUpAtData = false;
}

// The disconnection is booked with the totals of the last tick that counted.
void MeterSession::endConnection(const QString &endedBy, const QDateTime &endedAt)
{
    m_reading.onLine = false;
    countBytes();
    // The period's data keeps what this connection moved.
    m_periodBefore += qint64(m_bytes.total());
    LogN();
    SaveSettings();
    recordConnection(endedBy, endedAt);
    m_time.reset();
    m_bytes = ByteCount();
}

void MeterSession::Money()
{
    const Money::Charge charge =
        Money::charge(m_tariff.price, m_settings.balance, m_reading.elapsed);
    m_reading.money = charge.money;
    showBalance(charge.balance);
}

// The balance counter turns red at the money's threshold, and at the data's.
void MeterSession::showBalance(qint64 balance)
{
    m_reading.balance = balance;
    m_reading.lowBalance = moneyLow() || dataWarnReached();
}

bool MeterSession::moneyLow() const
{
    return m_settings.warnBelow && m_reading.balance <= *m_settings.warnBelow;
}

// The interfaces that carry the connection: the network manager's counted
// connections', or Link's, or those the default routes lead through.
QStringList MeterSession::connectionInterfaces() const
{
    QStringList interfaces;
    for (const NetworkLinks::Active &connection :
         CountedLinks::counted(m_settings, m_links.activated()))
        interfaces.append(connection.interface);
    if (!m_settings.link.isEmpty())
        interfaces.append(m_settings.link);
    if (CountedLinks::anyDefaultRoute(m_settings))
        interfaces = m_probe.defaultRouteInterfaces();
    interfaces.removeAll(QStringLiteral("lo"));
    interfaces.removeAll(QString());
    interfaces.removeDuplicates();
    return interfaces;
}

void MeterSession::countBytes()
{
    m_bytes.update(m_counters);
}

qint64 MeterSession::periodData() const
{
    return m_periodBefore + (m_reading.onLine ? qint64(m_bytes.total()) : 0);
}

// The billing period of today and what the history holds of its data.
void MeterSession::refreshPeriod()
{
    m_periodStart = BillingPeriod::start(m_clock.localNow().date(), m_settings.periodDay);
    m_periodBefore = m_history.dataBetween(
        m_periodStart, BillingPeriod::next(m_periodStart, m_settings.periodDay));
}

bool MeterSession::dataWarnReached() const
{
    return m_settings.dataWarnMB
           && periodData() >= *m_settings.dataWarnMB * DataSize::kMegabyte;
}

// Once a billing period, across restarts, a desktop notification when its
// data reaches the warning; Disconnect when it reaches the limit.
void MeterSession::watchDataLimits()
{
    const qint64 data = periodData();
    if (dataWarnReached() && m_settings.dataWarnedPeriod != m_periodStart) {
        m_settings.dataWarnedPeriod = m_periodStart;
        m_file.SaveDataWarned(m_periodStart);
        const bool russian = m_settings.language == 1;
        m_notifier.notify(kTitle, kDataWarn.text(russian)
                                      .arg(DataSize::text(data, russian),
                                           DataSize::text(*m_settings.dataWarnMB
                                                              * DataSize::kMegabyte,
                                                          russian)));
    }
    if (m_settings.dataLimitMB && data >= *m_settings.dataLimitMB * DataSize::kMegabyte
        && !m_hungUpAtData) {
        m_hungUpAtData = true;
        hangUp();
    }
    showBalance(m_reading.balance);
}

void MeterSession::setDataLimits(int periodDay, std::optional<qint64> warnMB,
                                 std::optional<qint64> limitMB)
{
    m_settings.periodDay = periodDay;
    m_settings.dataWarnMB = warnMB;
    m_settings.dataLimitMB = limitMB;
    if (!m_file.SaveDataLimits(m_settings))
        warnIfNotSaved();
    if (!m_reading.onLine)
        refreshPeriod();
    showBalance(m_reading.balance);
    emit balanceChanged();
}

void MeterSession::StoreBalance()
{
    m_settings.balance = m_reading.balance;
}

// Once a connection: a desktop notification when the balance falls to the
// threshold, and the Disconnect command when it reaches zero, if asked for.
void MeterSession::watchLimits()
{
    if (moneyLow() && !m_lowBalanceTold) {
        m_lowBalanceTold = true;
        m_notifier.notify(kTitle, kLowBalance.text(m_settings.language == 1)
                                      .arg(Money::balanceText(m_reading.balance),
                                           Money::balanceText(*m_settings.warnBelow)));
    }
    if (m_settings.hangUpAtZero && m_reading.balance <= 0 && !m_hungUpAtZero) {
        m_hungUpAtZero = true;
        hangUp();
    }
}

void MeterSession::hangUp()
{
    m_stillUpTold.clear();
    const QList<NetworkLinks::Active> activated = m_links.activated();
    // A pppd the manager runs is the manager's to end: signalled, it would
    // only make the manager dial again.
    const QStringList refused =
        HangUpAll(m_dialUp, CountedLinks::managedInterfaces(activated));
    for (const NetworkLinks::Active &connection : CountedLinks::toHangUp(m_settings, activated))
        m_links.deactivate(connection);
    for (const QString &name : refused)
        tellStillUp(name, kNotYourPppd.text(m_settings.language == 1));
}

// A Disconnect that leaves a paid link up must not pass for one that worked:
// the user keeps paying. Told on the desktop and on standard error.
void MeterSession::tellStillUp(const QString &name, const QString &reason)
{
    if (m_stillUpTold.contains(name))
        return;
    m_stillUpTold.append(name);
    m_notifier.notify(kTitle, kStillUp.text(m_settings.language == 1).arg(name, reason));
    qWarning("Kalvine: %s is still up: %s", qPrintable(name), qPrintable(reason));
}

CountedLinks::Choices MeterSession::countedChoices()
{
    return CountedLinks::choices(m_links.profiles(), m_probe.interfaces(), m_settings,
                                 m_settings.language == 1);
}

void MeterSession::setCounted(const QString &link, bool metered, const QStringList &connections)
{
    m_settings.link = link;
    m_settings.metered = metered;
    m_settings.connections = connections;
    if (!m_file.SaveCounted(m_settings))
        warnIfNotSaved();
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
    if (m_bytes.counting()) {
        m_record.received = qint64(m_bytes.received());
        m_record.sent = qint64(m_bytes.sent());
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
    emit warning(kTitle, kHistoryNotWritten.text(m_settings.language == 1).arg(m_history.path()));
}

void MeterSession::checkpoint()
{
    const qint64 now = m_clock.monotonicSeconds();
    if (now - m_lastCheckpoint < kCheckpointSeconds)
        return;
    m_lastCheckpoint = now;
    countBytes();
    recordConnection(QString(), m_lastCounted);
    if (m_reading.balance == m_storedBalance)
        return;
    if (m_file.SaveBalance(m_reading.balance))
        m_storedBalance = m_reading.balance;
    else
        warnIfNotSaved();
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

void MeterSession::LoadSettings(const StoredSettings &base)
{
    StoredSettings loaded = base;
    if (m_file.inSync()) {
        m_file.LoadSettings(loaded);
        m_storedBalance = loaded.balance;
    } else {
        loaded = m_settings;
    }
    m_settings = loaded;
    m_tariff = TariffLine::inForce(m_settings.tariffs, m_tariff);
    showBalance(m_settings.balance);
}

void MeterSession::reload(const StoredSettings &base)
{
    LoadSettings(base);
    emit balanceChanged();
}

bool MeterSession::rereadTariffsAndSlots()
{
    if (!m_file.ReadTariffsAndSlots(m_settings))
        return false;
    m_tariff = TariffLine::inForce(m_settings.tariffs, m_tariff);
    return true;
}

void MeterSession::setPlace(int left, int top)
{
    m_settings.left = left;
    m_settings.top = top;
}

// The save at the end of a connection. The balance of a connection that just
// ended must not wait for the next good save when the list is refused: it
// reaches the file on its own.
void MeterSession::SaveSettings()
{
    StoreBalance();
    const Settings::SaveOutcome outcome = save(m_settings);
    const bool refused = outcome == Settings::SaveOutcome::EmptyList
                         || outcome == Settings::SaveOutcome::NoTick;
    if (refused && m_reading.balance != m_storedBalance && m_file.SaveBalance(m_reading.balance))
        m_storedBalance = m_reading.balance;
}

Settings::SaveOutcome MeterSession::commitEdited(const StoredSettings &edited)
{
    m_settings.language = edited.language;
    m_settings.altMode = edited.altMode;
    // The dialog's own fields; everything else (the place, what is counted,
    // the limits, set elsewhere meanwhile) stays as it is in force.
    StoredSettings settings = m_settings;
    settings.balance = edited.balance;
    settings.tariffs = edited.tariffs;
    settings.correction = edited.correction;
    settings.showMoney = edited.showMoney;
    settings.showOstat = edited.showOstat;
    settings.showTsys = edited.showTsys;
    settings.programs = edited.programs;
    return save(settings);
}

// Every full save, of OK and of a connection's end. A refused list keeps
// what was in force; a file that cannot be written keeps the settings in
// force for this run all the same, since the user confirmed them.
Settings::SaveOutcome MeterSession::save(const StoredSettings &settings)
{
    const Settings::SaveOutcome outcome = m_file.SaveSettings(settings);
    switch (outcome) {
    case Settings::SaveOutcome::Saved:
        m_storedBalance = settings.balance;
        [[fallthrough]];
    case Settings::SaveOutcome::NotWritten:
        m_settings = settings;
        m_tariff = TariffLine::inForce(m_settings.tariffs, m_tariff);
        showBalance(m_settings.balance);
        emit balanceChanged();
        warnIfNotSaved();
        return outcome;
    case Settings::SaveOutcome::EmptyList:
    case Settings::SaveOutcome::NoTick:
        break;
    }
    warnOf(outcome);
    return outcome;
}

void MeterSession::setLimits(std::optional<qint64> warnBelow, bool hangUpAtZero)
{
    m_settings.warnBelow = warnBelow;
    m_settings.hangUpAtZero = hangUpAtZero;
    m_settings.limitsStored = true;
    if (!m_file.SaveLimits(warnBelow, hangUpAtZero))
        warnIfNotSaved();
    showBalance(m_reading.balance);
    emit balanceChanged();
}

// One warning for a run of failed writes, until a write works again.
void MeterSession::warnIfNotSaved()
{
    if (m_file.takeWarning())
        warnOf(Settings::SaveOutcome::NotWritten);
}

void MeterSession::warnOf(Settings::SaveOutcome outcome)
{
    const Settings::SaveWarning warning =
        Settings::saveWarning(outcome, m_settings.language == 1, m_file.path());
    emit this->warning(warning.title, warning.text);
}
