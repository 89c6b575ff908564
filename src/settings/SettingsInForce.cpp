#include "settings/SettingsInForce.h"

#include "platform/InterfaceLanguage.h"
#include "settings/SaveWarning.h"

SettingsInForce::SettingsInForce(const QString &settingsPath, QObject *parent)
    : QObject(parent)
    , m_file(settingsPath)
{
    m_storedBalance = m_settings.balance;
}

void SettingsInForce::load()
{
    StoredSettings loaded = m_settings;
    m_file.LoadSettings(loaded);
    m_settings = loaded;
    m_storedBalance = m_settings.balance;
    m_tariff = TariffLine::inForce(m_settings.tariffs, m_tariff);
}

Settings::SaveOutcome SettingsInForce::save(const StoredSettings &candidate, qint64 balanceToStore)
{
    StoredSettings written = candidate;
    written.balance = balanceToStore;
    const Settings::SaveOutcome outcome = m_file.SaveSettings(written);
    switch (outcome) {
    case Settings::SaveOutcome::Saved:
        m_storedBalance = balanceToStore;
        [[fallthrough]];
    case Settings::SaveOutcome::NotWritten:
        m_settings = candidate;
        m_tariff = TariffLine::inForce(m_settings.tariffs, m_tariff);
        warnIfNotSaved();
        return outcome;
    case Settings::SaveOutcome::EmptyList:
    case Settings::SaveOutcome::NoTick:
        break;
    }
    warnOf(outcome);
    return outcome;
}

void SettingsInForce::reload(const StoredSettings &base)
{
    if (!m_file.inSync())
        return;
    StoredSettings loaded = base;
    m_file.LoadSettings(loaded);
    loaded.balance = m_settings.balance;
    m_settings = loaded;
    m_tariff = TariffLine::inForce(m_settings.tariffs, m_tariff);
}

bool SettingsInForce::rereadTariffsAndSlots()
{
    if (!m_file.ReadTariffsAndSlots(m_settings))
        return false;
    m_tariff = TariffLine::inForce(m_settings.tariffs, m_tariff);
    return true;
}

void SettingsInForce::setPlace(int left, int top)
{
    m_settings.left = left;
    m_settings.top = top;
}

bool SettingsInForce::saveBalance(qint64 running)
{
    if (m_storedBalance == running)
        return true;
    if (!m_file.SaveBalance(running)) {
        warnIfNotSaved();
        return false;
    }
    m_storedBalance = running;
    return true;
}

bool SettingsInForce::saveOnExit(qint64 running, bool warnOnFailure)
{
    if (m_file.SaveOnExit(running, m_settings.left, m_settings.top)) {
        m_storedBalance = running;
        return true;
    }
    if (warnOnFailure)
        warnIfNotSaved();
    return false;
}

Settings::SaveOutcome SettingsInForce::setLimits(std::optional<qint64> warnBelow, bool hangUpAtZero)
{
    m_settings.warnBelow = warnBelow;
    m_settings.hangUpAtZero = hangUpAtZero;
    m_settings.limitsStored = true;
    const Settings::SaveOutcome outcome = told(m_file.SaveLimits(warnBelow, hangUpAtZero));
    emit changed();
    return outcome;
}

Settings::SaveOutcome SettingsInForce::setDataLimits(int periodDay, std::optional<qint64> warnMB,
                                                     std::optional<qint64> limitMB)
{
    m_settings.periodDay = periodDay;
    m_settings.dataWarnMB = warnMB;
    m_settings.dataLimitMB = limitMB;
    const Settings::SaveOutcome outcome = told(m_file.SaveDataLimits(m_settings));
    emit changed();
    return outcome;
}

Settings::SaveOutcome SettingsInForce::setCounted(const QString &link, bool metered,
                                                  const QStringList &connections)
{
    m_settings.link = link;
    m_settings.metered = metered;
    m_settings.connections = connections;
    const Settings::SaveOutcome outcome = told(m_file.SaveCounted(m_settings));
    emit changed();
    return outcome;
}

Settings::SaveOutcome SettingsInForce::setMobile(const MobilePlan &plan)
{
    m_settings.mobile = plan;
    const Settings::SaveOutcome outcome = told(m_file.SaveMobile(plan));
    emit changed();
    return outcome;
}

Settings::SaveOutcome SettingsInForce::setStatisticsPlace(const StatisticsPlace &place)
{
    if (place == m_settings.statistics)
        return Settings::SaveOutcome::Saved;
    m_settings.statistics = place;
    return told(m_file.SaveStatisticsPlace(place));
}

void SettingsInForce::setDataWarned(const QDate &period)
{
    m_settings.dataWarnedPeriod = period;
    told(m_file.SaveDataWarned(period));
}

void SettingsInForce::commitLanguageAndAltMode(qint16 language, qint16 altMode)
{
    m_settings.language = language;
    m_settings.altMode = altMode;
}

Settings::SaveOutcome SettingsInForce::told(bool written)
{
    if (written)
        return Settings::SaveOutcome::Saved;
    warnIfNotSaved();
    return Settings::SaveOutcome::NotWritten;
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
        outcome, InterfaceLanguage::russian(m_settings.language), m_file.path());
    emit this->warning(warning.title, warning.text);
}
