#include "meter/MeterSession.h"

#include "history/History.h"
#include "platform/Bilingual.h"
#include "platform/Clock.h"
#include "platform/ConnectionProbe.h"
#include "platform/InterfaceLanguage.h"
#include "platform/NetworkLinks.h"
#include "platform/Notifier.h"
#include "settings/AppDir.h"
#include "values/Money.h"
#include "values/TimeText.h"

#include <QProcessEnvironment>

namespace {

// The history could not be written: the counting and the settings go on.
constexpr Bilingual kHistoryNotWritten{
    "История соединений не записывается.\rСчет времени и остаток от этого не зависят; "
    "проверьте файл %1.",
    "The connection history is not being written.\rThe counting and the balance do not "
    "depend on it; check the file %1."};
// A damaged or foreign history file was set aside and a new one started.
constexpr Bilingual kHistoryKeptAside{
    "Файл истории соединений %1 повреждён или подменён.\rОн сохранён как %2; начата новая "
    "история, соединения этого запуска записаны в неё.",
    "The connection history file %1 was damaged or replaced.\rIt is kept as %2; a new "
    "history is started with this run's connections."};

// The history file was taken away while the meter ran.
constexpr Bilingual kHistoryStartedAnew{
    "Файл истории соединений %1 был удалён, пока программа работала.\rНачата новая история, "
    "соединения этого запуска записаны в неё; прежние соединения в неё не попали.",
    "The connection history file %1 was removed while the program ran.\rA new history is "
    "started with this run's connections; the earlier ones are not in it."};

const QString kTitle = QStringLiteral("Kalvine");

} // namespace

MeterSession::MeterSession(Services services, const QString &appDir, QObject *parent)
    : QObject(parent)
    , m_clock(services.clock)
    , m_probe(services.probe)
    , m_links(services.links)
    , m_notifier(services.notifier)
    , m_history(services.history)
    , m_modems(services.modems)
    , m_log(Settings::logPath(appDir), services.clock)
    , m_inForce(Settings::settingsPath(appDir))
    , m_account(services.history, m_inForce, m_log, services.clock,
                Settings::pendingPath(appDir, QProcessEnvironment::systemEnvironment()))
    , m_connection(services.clock, services.counters)
    , m_link(services.probe, services.links, services.modems, services.notifier)
    , m_hangUp(services.dialUp, services.links, services.notifier, m_inForce)
    , m_apps(services.appTraffic)
{
    m_reading.balance = m_account.running();
    connect(&m_links, &NetworkLinks::profilesReady, this,
            [this](const QList<NetworkLinks::Profile> &profiles) {
                m_profiles = profiles;
                emit countedChoicesChanged();
            });
    connect(&m_modems, &Modems::changed, this, &MeterSession::modemsChanged);
    connect(&m_inForce, &SettingsInForce::warning, this, &MeterSession::warning);
    connect(&m_inForce, &SettingsInForce::changed, this, &MeterSession::settingsChanged);
    connect(&m_account, &Account::warning, this, &MeterSession::warning);
    ConnectionBook &book = m_account.book();
    connect(&book, &ConnectionBook::written, this, &MeterSession::historyWritten);
    connect(&book, &ConnectionBook::notWritten, this, &MeterSession::tellNotWritten);
    connect(&book, &ConnectionBook::keptAside, this, &MeterSession::tellKeptAside);
    connect(&book, &ConnectionBook::startedAnew, this, [this] {
        emit warning(kTitle, kHistoryStartedAnew.text(russian()).arg(m_history.path()));
    });
    // The programs' last counts of an ended connection come after its end.
    connect(&m_apps, &AppUsage::finished, &book, &ConnectionBook::amend);
}

void MeterSession::load()
{
    m_account.takeLastExit();
    m_account.logged(m_log.load());
    m_reading.onLine = false;
    m_connection.end();
    // A history that cannot be kept is told at the first connection; the
    // counting goes on without it.
    if (m_history.open())
        m_history.recoverCrashed();
    m_inForce.load();
    m_account.reconcile();
    m_account.book().tellKeptAside();
    refreshPeriod();
    showBalance();
    m_loaded = true;
}

// The connection still up is booked as a disconnection is, but for the log's
// entry and the full save, which an exit does not make.
void MeterSession::unload(bool warnOnFailure, const std::function<void()> &closeWindows)
{
    if (!m_loaded || m_unloaded)
        return;
    m_unloaded = true;
    if (m_reading.onLine)
        bookEnd(QStringLiteral("exit"), m_clock.localNow());
    m_account.unload(warnOnFailure);
    if (closeWindows)
        closeWindows();
    m_log.unload();
    m_account.keepUnwritten();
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
    if (m_link.up(settings())) {
        if (!m_reading.onLine)
            beginConnection();
        // With a data limit or a price by the megabyte the counters are read
        // every tick, so the limit and the money hold to the second;
        // otherwise at the checkpoints.
        const StoredSettings &s = settings();
        if (s.dataWarnMB || s.dataLimitMB || m_connection.pricedByData())
            m_connection.countBytes();
        Money();
        // The programs' bytes before a new part or the end of the free
        // megabytes are asked for as it comes, so each is shared by its own.
        if (const AppUsage::Slice slice = appSlice(); slice != m_appSlice) {
            m_appSlice = slice;
            m_apps.ask(slice);
        }
        m_lastCounted = m_clock.localNow();
        checkpoint();
        watchLimits();
        return;
    }
    if (m_reading.onLine)
        endConnection(QStringLiteral("disconnect"), m_clock.localNow());
    StoreBalance();
    catchUp();
    if (m_account.period().follow(m_clock.localNow().date(), settings().periodDay))
        showBalance();
}

void MeterSession::beginConnection()
{
    m_reading.onLine = true;
    // The first tick is a checkpoint: the row and the balance reach their
    // files together from the start.
    m_lastCheckpoint = m_clock.monotonicSeconds() - kCheckpointSeconds;
    m_limits.connectionBegins();
    LogY();
    ConnectionRecord row;
    row.started = m_clock.localNow();
    row.tariff = m_inForce.tariff().line;
    const CountedLink::Names names = m_link.names(settings());
    row.link = names.link;
    row.connection = names.connection;
    m_account.book().open(row);
    refreshPeriod();
    const CountedConnection::Prices prices{m_inForce.tariff(), settings().correction,
                                           settings().mobile, m_account.period().homeBefore()};
    m_connection.begin(prices, m_link.interfaces(settings()),
                       m_link.roaming(m_link.modem(settings(), true), prices.plan, russian(), true));
    m_appSlice = appSlice();
    m_apps.begin(row.started, m_link.interfaces(settings()), m_appSlice);
}

AppUsage::Slice MeterSession::appSlice() const
{
    return {m_connection.partIndex(), m_connection.dataPaidNow()};
}

QList<AppUsageRecord> MeterSession::countedApps() const
{
    return m_reading.onLine ? m_apps.records(m_connection.dataMoneyByPart())
                            : QList<AppUsageRecord>();
}

void MeterSession::askApps()
{
    if (m_reading.onLine)
        m_apps.ask(appSlice());
}

void MeterSession::bookEnd(const QString &endedBy, const QDateTime &endedAt)
{
    m_reading.onLine = false;
    m_connection.countBytes();
    // Data moved since the last tick costs its money when the plan prices
    // data; its time was counted to the last tick.
    if (m_connection.pricedByData()) {
        const Money::Charge charge = m_connection.charge(m_account.before());
        m_reading.money = charge.money;
        m_account.charge(charge.money);
        showBalance();
    }
    // The period's data keeps what this connection moved.
    m_account.period().add(qint64(m_connection.bytes().total()), m_connection.roamingBytes());
    writeRow(endedBy, endedAt);
    m_apps.end(m_account.book().row(), m_connection.dataMoneyByPart());
}

// A disconnection, a suspend or a limit's hang-up: booked, logged with the
// three counters as last shown, and saved in full.
void MeterSession::endConnection(const QString &endedBy, const QDateTime &endedAt)
{
    bookEnd(endedBy, endedAt);
    LogN();
    SaveSettings();
    m_connection.end();
    emit connectionEnded();
}

void MeterSession::Money()
{
    const std::optional<Modems::Modem> modem = m_link.modem(settings(), true);
    const Money::Charge charge =
        m_connection.count(m_account.before(),
                           m_link.roaming(modem, m_connection.plan(), russian()));
    if (modem && !modem->operatorName.isEmpty())
        m_account.book().row().operatorName = modem->operatorName;
    m_reading.elapsed = m_connection.elapsed();
    m_reading.money = charge.money;
    m_account.charge(charge.money);
    // Its colour follows once the tick has read the bytes (watchLimits).
    m_reading.balance = m_account.running();
}

// The account's balance drawn; the balance counter turns red at the money's
// threshold, and at the data's.
void MeterSession::showBalance()
{
    m_reading.balance = m_account.running();
    m_reading.lowBalance = Limits::low(settings(), m_reading.balance, periodData());
}

qint64 MeterSession::periodData() const
{
    return m_account.period().before()
           + (m_reading.onLine ? qint64(m_connection.bytes().total()) : 0);
}

// The billing period of today and its data so far.
void MeterSession::refreshPeriod()
{
    m_account.period().refresh(m_clock.localNow().date(), settings().periodDay);
}

void MeterSession::watchLimits()
{
    const Limits::Verdict verdict =
        m_limits.watch(settings(), m_account.running(), periodData(), m_account.period().start());
    if (verdict.warnedPeriod)
        m_inForce.setDataWarned(*verdict.warnedPeriod);
    for (const QString &notice : verdict.notices)
        m_notifier.notify(kTitle, notice);
    if (verdict.hangUp)
        hangUp();
    // The balance counter's colour, from the money and the bytes of this tick.
    showBalance();
}

// A limit, what is counted or the billing period changed: the balance
// counter's colour follows at once.
void MeterSession::settingsChanged(SettingsInForce::Part part)
{
    // The saves and the balance's own changes show the balance themselves.
    switch (part) {
    case SettingsInForce::Part::Limits:
    case SettingsInForce::Part::DataLimits:
    case SettingsInForce::Part::Counted:
    case SettingsInForce::Part::Mobile:
        break;
    default:
        return;
    }
    if (!m_reading.onLine)
        refreshPeriod();
    showBalance();
    emit balanceChanged();
}

void MeterSession::StoreBalance()
{
    m_account.settle();
}

void MeterSession::hangUp()
{
    m_hangUp.run(m_reading.onLine ? m_link.interfaces(settings()) : QStringList());
}

std::optional<Modems::Modem> MeterSession::countedModem() const
{
    return m_link.modem(settings(), m_reading.onLine);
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
void MeterSession::writeRow(const QString &endedBy, const QDateTime &endedAt)
{
    ConnectionRecord &row = m_account.book().row();
    row.ended = endedAt;
    row.seconds = m_reading.elapsed;
    row.money = m_reading.money;
    row.balance = m_account.running();
    row.endedBy = endedBy;
    row.roamed = m_connection.roamed();
    row.roamingBytes = m_connection.roamingBytes();
    row.apps = m_apps.records(m_connection.dataMoneyByPart());
    const ByteCount &bytes = m_connection.bytes();
    if (bytes.counting()) {
        row.received = qint64(bytes.received());
        row.sent = qint64(bytes.sent());
    }
    m_account.book().write();
}

void MeterSession::tellNotWritten()
{
    emit warning(kTitle, kHistoryNotWritten.text(russian()).arg(m_history.path()));
}

void MeterSession::tellKeptAside(const QString &name)
{
    emit warning(kTitle, kHistoryKeptAside.text(russian()).arg(m_history.path(), name));
}

// The row and the running balance reach their files together, so that after
// a crash the history and the balance tell the same story. Rows of ended
// connections and settings whose writes failed go with them.
void MeterSession::checkpoint()
{
    const qint64 now = m_clock.monotonicSeconds();
    if (now - m_lastCheckpoint < kCheckpointSeconds)
        return;
    m_lastCheckpoint = now;
    m_connection.countBytes();
    m_apps.ask(appSlice());
    m_account.book().retry();
    writeRow(QString(), m_lastCounted);
    m_account.checkpoint();
}

void MeterSession::catchUp()
{
    if (!writesBehind())
        return;
    const qint64 now = m_clock.monotonicSeconds();
    if (now - m_lastCheckpoint < kCheckpointSeconds)
        return;
    m_lastCheckpoint = now;
    m_account.catchUp();
}

void MeterSession::LogY()
{
    m_account.logged(m_log.connection());
}

// The three counters as the last tick that counted showed them.
void MeterSession::LogN()
{
    m_account.logged(m_log.disconnection(TimeText::timeText(m_reading.elapsed),
                                         Money::moneyText(m_reading.money),
                                         Money::balanceText(m_account.running())));
}

void MeterSession::reload(const StoredSettings &base)
{
    m_inForce.reload(base);
    showBalance();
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
    const Settings::SaveOutcome outcome = m_inForce.save(settings(), m_account.running());
    if (outcome == Settings::SaveOutcome::EmptyList || outcome == Settings::SaveOutcome::NoTick)
        m_inForce.saveBalance(m_account.running());
}

Settings::SaveOutcome MeterSession::commitEdited(const StoredSettings &edited, bool balanceTyped)
{
    m_inForce.commitLanguageAndAltMode(edited.language, edited.altMode);
    // The dialog's own fields; everything else (the place, what is counted,
    // the limits, set elsewhere meanwhile) stays as it is in force.
    StoredSettings settings = this->settings();
    if (balanceTyped) {
        settings.balance = edited.balance;
        m_inForce.balanceSetByUser();
    }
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
    m_inForce.balanceSetByUser();
    // The balance is the one now: on line, before the connection it was the
    // connection's money more.
    settings.balance = Account::beforeFor(balance, m_reading.onLine ? m_reading.money : 0);
    return putInForce(settings);
}

Settings::SaveOutcome MeterSession::putInForce(const StoredSettings &settings)
{
    // On line the typed balance is the one before the connection, which has
    // cost its money since.
    const qint64 running =
        Account::runningFor(settings.balance, m_reading.onLine ? m_reading.money : 0);
    const Settings::SaveOutcome outcome = m_inForce.save(settings, running);
    if (outcome != Settings::SaveOutcome::Saved && outcome != Settings::SaveOutcome::NotWritten)
        return outcome;
    // The file now holds the running balance: the row goes with it.
    m_account.showBalance(running);
    showBalance();
    if (m_reading.onLine)
        writeRow(QString(), m_lastCounted);
    emit balanceChanged();
    return outcome;
}
