/*
 * Holds the settings in force and is the only path by which they reach the settings file. Each
 * setter changes the value in force, asks m_file for its own kind of write, and emits changed()
 * with the part it touched. A write that fails sets its bit in m_behind, and catchUp() later
 * repeats every pending kind from what is in force, in a fixed order. Before each write,
 * restoreIfGone() rewrites the whole file when it has lost its sections. m_storedBalance tracks
 * what the file holds as the balance, which is kept apart from the balance in force.
 */
#include "settings/SettingsInForce.h"

#include "platform/Bilingual.h"
#include "platform/InterfaceLanguage.h"
#include "settings/SaveWarning.h"

namespace {

constexpr Bilingual kBalanceIgnored{
    "Остаток в файле %1 (OstR=%2) выходит за пределы ±999 999 999 999,99 и не учитывается; "
    "в файле он оставлен как есть.\rЗадайте остаток в настройках.",
    "The balance in %1 (OstR=%2) is beyond ±999 999 999 999,99 and is not used; the file "
    "keeps it as written.\rSet the balance in the options."};
constexpr Bilingual kRestored{
    "Файл настроек %1 был удалён или опустошён, пока программа работала.\rОн записан заново "
    "со всеми действующими настройками и остатком.",
    "The settings file %1 was removed or emptied while the program ran.\rIt is written anew "
    "with every setting in force and the balance."};

} // namespace

SettingsInForce::SettingsInForce(const QString &settingsPath, QObject *parent)
    : QObject(parent)
    , m_file(settingsPath)
{
    // Until load() runs, the file is taken to hold the default balance in force.
    m_storedBalance = m_settings.balance;
}

void SettingsInForce::load()
{
    // The values in force are the base, so keys the file lacks keep them; at start-up these are
    // the StoredSettings defaults.
    StoredSettings loaded = m_settings;
    m_file.LoadSettings(loaded);
    m_settings = loaded;
    // From here on, saveBalance() compares against this value and restoreIfGone() writes it back.
    m_storedBalance = m_settings.balance;
    m_tariff = TariffLine::inForce(m_settings.tariffs, m_tariff);
    // ignoredBalance() is non-empty only when the file's balance was refused; its trimmed text
    // fills %2, and the path fills %1.
    if (!fileBalanceUsable())
        emit warning(QStringLiteral("Kalvine"),
                     kBalanceIgnored.text(InterfaceLanguage::russian(m_settings.language))
                         .arg(m_file.path(), m_file.ignoredBalance().trimmed()));
}

Settings::SaveOutcome SettingsInForce::save(const StoredSettings &candidate, qint64 balanceToStore)
{
    // A full save writes the options' keys: a file taken away gets the rest
    // back first.
    restoreIfGone();
    // The file gets the caller's balance, while m_settings below takes candidate as it is, its own
    // balance included.
    StoredSettings written = candidate;
    written.balance = balanceToStore;
    const Settings::SaveOutcome outcome = m_file.SaveSettings(written);
    switch (outcome) {
    case Settings::SaveOutcome::Saved:
        m_storedBalance = balanceToStore;
        // A full write carries the balance too, so it leaves neither a full write nor a balance
        // write pending.
        m_behind &= ~unsigned(Full | Balance);
        [[fallthrough]];
    case Settings::SaveOutcome::NotWritten:
        // Saved and NotWritten share the rest; only NotWritten marks the full write as pending,
        // for catchUp() to repeat.
        if (outcome == Settings::SaveOutcome::NotWritten)
            m_behind |= Full;
        m_settings = candidate;
        m_tariff = TariffLine::inForce(m_settings.tariffs, m_tariff);
        // This is called on success too; whether a box appears depends on m_file.takeWarning().
        warnIfNotSaved();
        emit changed(Part::All);
        return outcome;
    // A refused list puts nothing into force and leaves m_behind untouched; only the outcome's own
    // warning follows.
    case Settings::SaveOutcome::EmptyList:
    case Settings::SaveOutcome::NoTick:
        break;
    }
    warnOf(outcome);
    return outcome;
}

void SettingsInForce::reload(const StoredSettings &base)
{
    // A file taken away would be read as the defaults: it is put back first.
    restoreIfGone();
    // A file out of step with what is in force would bring back values that were never saved, so
    // Cancel keeps what is in force.
    if (!m_file.inSync())
        return;
    StoredSettings loaded = base;
    m_file.LoadSettings(loaded);
    // The balance in force is kept. For example, with 9500 in force and 10000 in the file, a plain
    // read would bring back the 500 kopecks counted since.
    loaded.balance = m_settings.balance;
    m_settings = loaded;
    m_tariff = TariffLine::inForce(m_settings.tariffs, m_tariff);
    emit changed(Part::All);
}

bool SettingsInForce::rereadTariffsAndSlots()
{
    restoreIfGone();
    // A snapshot is needed because the read fills m_settings in place; changed() is emitted only
    // when the tariffs or the program slots differ.
    const StoredSettings before = m_settings;
    if (!m_file.ReadTariffsAndSlots(m_settings))
        return false;
    m_tariff = TariffLine::inForce(m_settings.tariffs, m_tariff);
    if (m_settings.tariffs != before.tariffs || m_settings.programs != before.programs)
        emit changed(Part::TariffsAndSlots);
    return true;
}

void SettingsInForce::setBalance(qint64 balance)
{
    // No write is made here, and an unchanged value emits nothing.
    if (m_settings.balance == balance)
        return;
    m_settings.balance = balance;
    emit changed(Part::Balance);
}

void SettingsInForce::setPlace(int left, int top)
{
    if (m_settings.left == left && m_settings.top == top)
        return;
    // The place reaches the file only through a full save or saveOnExit().
    m_settings.left = left;
    m_settings.top = top;
    emit changed(Part::Place);
}

// kalvine.ini taken away or emptied while the meter runs (a cleaning or
// syncing tool) comes back whole before a write of a few keys, which would
// otherwise leave a file of those keys alone and every other setting at its
// default at the next start.
void SettingsInForce::restoreIfGone()
{
    // An unreadable file is left alone, and a file that still has sections needs nothing.
    if (m_file.unreadable() || m_file.hasSections())
        return;
    StoredSettings whole = m_settings;
    // The balance the file last held goes back, not the one in force, so a restore does not move
    // the stored balance.
    whole.balance = m_storedBalance;
    if (m_file.SaveWhole(whole) != Settings::SaveOutcome::Saved)
        return;
    emit warning(QStringLiteral("Kalvine"),
                 kRestored.text(InterfaceLanguage::russian(m_settings.language)).arg(m_file.path()));
}

bool SettingsInForce::saveBalance(qint64 running)
{
    restoreIfGone();
    // When the file already holds this balance, nothing is written.
    if (m_storedBalance == running)
        return true;
    if (!m_file.SaveBalance(running)) {
        // The failure is recorded for catchUp(), so the next checkpoint or the exit tries again.
        m_behind |= Balance;
        warnIfNotSaved();
        return false;
    }
    m_storedBalance = running;
    m_behind &= ~unsigned(Balance);
    return true;
}

bool SettingsInForce::saveOnExit(qint64 running, bool warnOnFailure)
{
    // Writes that failed earlier are made first, so the exit's own write
    // leaves the latest balance and place.
    restoreIfGone();
    // Its result is not needed here, because the return below tells whether any kind is still
    // pending.
    catchUp(running);
    if (m_file.SaveOnExit(running, m_settings.left, m_settings.top)) {
        m_storedBalance = running;
        m_behind &= ~unsigned(Balance);
        // This is true only when nothing else is pending: a LimitKeys write that catchUp() could
        // not make gives false even though the balance and the place were written.
        return m_behind == 0;
    }
    // At exit nobody may be there to answer a box, so the caller decides whether one is shown.
    if (warnOnFailure)
        warnIfNotSaved();
    return false;
}

Settings::SaveOutcome SettingsInForce::setLimits(std::optional<qint64> warnBelow, bool hangUpAtZero)
{
    restoreIfGone();
    m_settings.warnBelow = warnBelow;
    m_settings.hangUpAtZero = hangUpAtZero;
    // From now on, full saves write the limits as well.
    m_settings.limitsStored = true;
    // The value is in force before the write, so a failed write leaves it in force and pending.
    const Settings::SaveOutcome outcome = told(m_file.SaveLimits(warnBelow, hangUpAtZero), LimitKeys);
    emit changed(Part::Limits);
    return outcome;
}

Settings::SaveOutcome SettingsInForce::setDataLimits(int periodDay, std::optional<qint64> warnMB,
                                                     std::optional<qint64> limitMB)
{
    restoreIfGone();
    m_settings.periodDay = periodDay;
    m_settings.dataWarnMB = warnMB;
    m_settings.dataLimitMB = limitMB;
    const Settings::SaveOutcome outcome = told(m_file.SaveDataLimits(m_settings), DataLimitKeys);
    emit changed(Part::DataLimits);
    return outcome;
}

Settings::SaveOutcome SettingsInForce::setCounted(const QString &link, bool metered,
                                                  const QStringList &connections)
{
    restoreIfGone();
    m_settings.link = link;
    m_settings.metered = metered;
    m_settings.connections = connections;
    const Settings::SaveOutcome outcome = told(m_file.SaveCounted(m_settings), CountedKeys);
    emit changed(Part::Counted);
    return outcome;
}

Settings::SaveOutcome SettingsInForce::setMobile(const MobilePlan &plan)
{
    restoreIfGone();
    m_settings.mobile = plan;
    const Settings::SaveOutcome outcome = told(m_file.SaveMobile(plan), MobileKeys);
    emit changed(Part::Mobile);
    return outcome;
}

Settings::SaveOutcome SettingsInForce::setStatisticsPlace(const StatisticsPlace &place)
{
    // This is checked before restoreIfGone(), so an unchanged place leaves the file untouched and
    // reports Saved.
    if (place == m_settings.statistics)
        return Settings::SaveOutcome::Saved;
    restoreIfGone();
    m_settings.statistics = place;
    const Settings::SaveOutcome outcome = told(m_file.SaveStatisticsPlace(place), StatisticsKeys);
    emit changed(Part::StatisticsPlace);
    return outcome;
}

void SettingsInForce::setDataWarned(const QDate &period)
{
    restoreIfGone();
    m_settings.dataWarnedPeriod = period;
    // The outcome is dropped here: told() still records the failure and warns of it.
    told(m_file.SaveDataWarned(period), DataWarnedKey);
    emit changed(Part::DataWarned);
}

void SettingsInForce::commitLanguageAndAltMode(qint16 language, qint16 altMode)
{
    if (m_settings.language == language && m_settings.altMode == altMode)
        return;
    m_settings.language = language;
    m_settings.altMode = altMode;
    emit changed(Part::LanguageAndAltMode);
}

Settings::SaveOutcome SettingsInForce::told(bool written, Write kind)
{
    if (written) {
        // A success clears only its own kind, and the others stay pending.
        m_behind &= ~unsigned(kind);
        return Settings::SaveOutcome::Saved;
    }
    m_behind |= kind;
    warnIfNotSaved();
    return Settings::SaveOutcome::NotWritten;
}

bool SettingsInForce::catchUp(qint64 running)
{
    restoreIfGone();
    // A running balance that differs from the file's counts as a pending balance write, even when
    // no write failed.
    if (m_storedBalance != running)
        m_behind |= Balance;
    // Full comes first. When it saves, redo() clears Balance in m_behind, and because the loop
    // reads m_behind afresh each time, the Balance step is then skipped.
    for (const Write kind : {Full, Balance, LimitKeys, DataLimitKeys, CountedKeys, MobileKeys,
                             DataWarnedKey, StatisticsKeys}) {
        if ((m_behind & kind) == 0)
            continue;
        // The loop stops at the first failure, leaving that kind and every later one pending for
        // the next call.
        if (!redo(kind, running)) {
            warnIfNotSaved();
            return false;
        }
        // For a Full refused as EmptyList, redo() set Balance and returned true, so Full is
        // cleared here and the Balance step next writes the balance alone.
        m_behind &= ~unsigned(kind);
    }
    return true;
}

// One kind of write made again from what is in force.
bool SettingsInForce::redo(Write kind, qint64 running)
{
    switch (kind) {
    case Full: {
        StoredSettings written = m_settings;
        written.balance = running;
        switch (m_file.SaveSettings(written)) {
        case Settings::SaveOutcome::Saved:
            m_storedBalance = running;
            m_behind &= ~unsigned(Balance);
            return true;
        case Settings::SaveOutcome::NotWritten:
            return false;
        case Settings::SaveOutcome::EmptyList:
        case Settings::SaveOutcome::NoTick:
            // A list the check refuses is never written; the balance is.
            m_behind |= Balance;
            return true;
        }
        return false;
    }
    case Balance:
        if (!m_file.SaveBalance(running))
            return false;
        m_storedBalance = running;
        return true;
    case LimitKeys:
        return m_file.SaveLimits(m_settings.warnBelow, m_settings.hangUpAtZero);
    case DataLimitKeys:
        return m_file.SaveDataLimits(m_settings);
    case CountedKeys:
        return m_file.SaveCounted(m_settings);
    case MobileKeys:
        return m_file.SaveMobile(m_settings.mobile);
    case DataWarnedKey:
        // A period never set has nothing to write and counts as done.
        return !m_settings.dataWarnedPeriod.isValid()
               || m_file.SaveDataWarned(m_settings.dataWarnedPeriod);
    case StatisticsKeys:
        return m_file.SaveStatisticsPlace(m_settings.statistics);
    }
    return false;
}

// One warning for a run of failed writes, until a write works again.
void SettingsInForce::warnIfNotSaved()
{
    if (m_file.takeWarning())
        warnOf(Settings::SaveOutcome::NotWritten);
}

void SettingsInForce::warnOf(Settings::SaveOutcome outcome)
{
    const Settings::SaveWarning warning = Settings::saveWarning(
        outcome, InterfaceLanguage::russian(m_settings.language), m_file.path(),
        m_file.refusedLink());
    emit this->warning(warning.title, warning.text);
}
