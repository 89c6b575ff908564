/*
 * Maps the settings file's document to the StoredSettings value and back, and ties that to the
 * file on disk. Free functions read keys through the StoredValues parsers or set the keys the
 * program owns. Each SettingsFile method opens a fresh document on the path, changes only its own
 * keys and hands it to the private write(). write() follows the link rules and refuses a file that
 * could not be read at load. LoadSettings() runs first: it sets the unreadable mark and the
 * ignored balance that later balance writes restore.
 */
#include "settings/SettingsFile.h"

#include "platform/InterfaceLanguage.h"
#include "settings/AmountKeys.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsLink.h"
#include "settings/StoredValues.h"
#include "settings/clsINI.h"
#include "values/BillingPeriod.h"

#include <algorithm>

namespace {

const QString kOstatok = QStringLiteral("ostatok");
const QString kShow = QStringLiteral("show");
const QString kOther = QStringLiteral("other");
const QString kTarif = QStringLiteral("tarif");
const QString kFiles = QStringLiteral("files");
const QString kLimits = QStringLiteral("limits");
const QString kMobile = QStringLiteral("mobile");
const QString kStatistics = QStringLiteral("statistics");

const QString kOne = QStringLiteral("1");
const QString kZero = QStringLiteral("0");

QString flag(bool on)
{
    return on ? kOne : kZero;
}

} // namespace

namespace Settings {

void readTariffsAndSlots(const clsINI &ini, StoredSettings &settings)
{
    // Every line stored with 1 is ticked, however many there are.
    settings.tariffs.clear();
    // Keys are fetched by 1-based position, so the list keeps the file's order; each key is the
    // tariff line itself and its value the tick.
    const qint32 tariffs = ini.ValuesCount(kTarif);
    for (qint32 i = 1; i <= tariffs; ++i) {
        const QString line = ini.ValueName(kTarif, i);
        settings.tariffs.append({line, ticked(ini.Value(kTarif, line))});
    }

    // Only three slots exist: further lines stay in the file unused. A slot
    // is only ever ticked here, and the slots beyond the stored ones keep
    // their path.
    const qint32 stored = std::min<qint32>(ini.ValuesCount(kFiles), 3);
    // Example: five files lines fill slots 0 to 2 and the other two go unused. A single line sets
    // slot 0 alone, and slots 1 and 2 keep their earlier path and tick.
    for (qint32 i = 1; i <= stored; ++i) {
        ProgramSlot &slot = settings.programs[size_t(i - 1)];
        slot.path = ini.ValueName(kFiles, i);
        if (ticked(ini.Value(kFiles, slot.path)))
            slot.autoStart = true;
    }
}

void readSettings(const clsINI &ini, StoredSettings &settings)
{
    const auto value = [&ini](const QString &section, const char *key) {
        return ini.Value(section, QLatin1String(key));
    };
    // Both halves are parsed apart and joined; LoadSettings() afterwards checks the OstR text for
    // a balance beyond the range.
    settings.balance = joinBalance(balanceRoubles(value(kOstatok, "OstR")),
                                   balanceKopecks(value(kOstatok, "OstK")));
    settings.showMoney = showFlag(value(kShow, "Money"));
    settings.showOstat = showFlag(value(kShow, "Ostat"));
    settings.showTsys = showFlag(value(kShow, "Tsys"));
    settings.correction = correction(value(kOther, "Kor"));
    settings.left = windowLeft(value(kOther, "Left"));
    settings.top = windowTop(value(kOther, "Top"));
    settings.language = InterfaceLanguage::of(InterfaceLanguage::russian(language(value(kOther, "Language"))));
    // Any other number leaves the alternative controls as they were.
    const int alt = altMode(value(kOther, "Alt"));
    if (alt >= 0 && alt <= 3)
        settings.altMode = qint16(alt);
    settings.link = link(value(kOther, "Link"));
    settings.metered = ticked(value(kOther, "Metered"));
    settings.connections = connectionList(value(kOther, "Connection"));
    // Stored follows the section, not its keys: an empty limits section counts, and
    // writeSettings() then fills in Warn and HangUp.
    settings.limitsStored = ini.SectionExists(kLimits);
    settings.warnBelow = limitAmount(value(kLimits, "Warn"));
    settings.hangUpAtZero = ticked(value(kLimits, "HangUp"));
    settings.periodDay = periodDay(value(kLimits, "PeriodDay"));
    settings.dataWarnMB = megabytes(value(kLimits, "DataWarn"));
    settings.dataLimitMB = megabytes(value(kLimits, "DataLimit"));
    // A missing or malformed date gives an invalid QDate, which SaveWhole() does not write back.
    settings.dataWarnedPeriod = QDate::fromString(value(kLimits, "DataWarned"), Qt::ISODate);
    settings.mobile.homePerMB = price(value(kMobile, "PerMB"));
    settings.mobile.roamingPerHour = price(value(kMobile, "RoamHour"));
    settings.mobile.roamingPerMB = price(value(kMobile, "RoamMB"));
    settings.mobile.allowanceMB = megabytes(value(kMobile, "AllowanceMB"));
    settings.mobile.modem = modemIdentifier(value(kMobile, "Modem"));
    settings.mobile.ussdCode = ussdCode(value(kMobile, "Ussd"));
    settings.mobile.ussdAfterConnection = ticked(value(kMobile, "UssdAfter"));
    settings.statistics = readStatisticsPlace(ini);
    readTariffsAndSlots(ini, settings);
}

// All four numbers or no place: a window of a hand-edited half is not
// guessed at.
StatisticsPlace readStatisticsPlace(const clsINI &ini)
{
    StatisticsPlace place;
    int numbers[4] = {};
    bool complete = true;
    const char *const keys[] = {"Left", "Top", "Width", "Height"};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // trimmed() lets a number with spaces around it count; a text that is not a whole number
        // clears complete.
        numbers[i] = ini.Value(kStatistics, QLatin1String(keys[i])).trimmed().toInt(&ok);
        complete = complete && ok;
    }
    // Example: Left=10, Top=20, Width=0, Height=300 all parse, but the zero width leaves no
    // geometry.
    if (complete && numbers[2] > 0 && numbers[3] > 0)
        place.geometry = QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
    const QString page = ini.Value(kStatistics, QStringLiteral("Page"));
    // NotFound() is what Value() gives for a missing key, and then the page keeps its value. A
    // Page key that is present but empty sets the page empty.
    if (page != clsINI::NotFound())
        place.page = page.trimmed();
    return place;
}

void writeBalance(clsINI &ini, qint64 balance)
{
    const BalanceKeys keys = splitBalance(balance);
    ini.Value(kOstatok, QStringLiteral("OstR"), keys.roubles);
    ini.Value(kOstatok, QStringLiteral("OstK"), keys.kopecks);
}

// A key that holds a value is written; one whose value is empty goes.
void setOrRemove(clsINI &ini, const QString &section, const QString &key, const QString &value)
{
    // An empty value never adds a key: one the file lacks stays absent rather than appearing as an
    // empty assignment.
    if (!value.isEmpty())
        ini.Value(section, key, value);
    else if (ini.ValueExists(section, key))
        ini.RemoveValue(section, key);
}

// An amount the user has not set leaves a text that could not be used as
// the user wrote it: it is ignored and told, never dropped.
void setAmount(clsINI &ini, const QString &section, const QString &key, const QString &value)
{
    // Example: DataWarn=abc with no limit set gives an empty value and an unusable text, so abc
    // stays. Setting 500 writes over it.
    if (value.isEmpty() && holdsUnusableAmount(ini, section, key))
        return;
    setOrRemove(ini, section, key, value);
}

QString megabyteText(std::optional<qint64> mb)
{
    // No value gives an empty text, which takes the key out.
    return mb ? QString::number(*mb) : QString();
}

void writeCounted(clsINI &ini, const StoredSettings &settings)
{
    setOrRemove(ini, kOther, QStringLiteral("Link"), settings.link);
    // Metered is 1 or absent, never 0, so an untouched file gains no line.
    setOrRemove(ini, kOther, QStringLiteral("Metered"), settings.metered ? kOne : QString());
    setOrRemove(ini, kOther, QStringLiteral("Connection"), connectionText(settings.connections));
}

void writeDataLimits(clsINI &ini, const StoredSettings &settings)
{
    // The first day is the default and leaves no key; any other day is written as its number.
    setOrRemove(ini, kLimits, QStringLiteral("PeriodDay"),
                settings.periodDay == BillingPeriod::kFirstDay ? QString() : QString::number(settings.periodDay));
    setAmount(ini, kLimits, QStringLiteral("DataWarn"), megabyteText(settings.dataWarnMB));
    setAmount(ini, kLimits, QStringLiteral("DataLimit"), megabyteText(settings.dataLimitMB));
}

void writeMobile(clsINI &ini, const MobilePlan &plan)
{
    setAmount(ini, kMobile, QStringLiteral("PerMB"), limitText(plan.homePerMB));
    setAmount(ini, kMobile, QStringLiteral("RoamHour"), limitText(plan.roamingPerHour));
    setAmount(ini, kMobile, QStringLiteral("RoamMB"), limitText(plan.roamingPerMB));
    setAmount(ini, kMobile, QStringLiteral("AllowanceMB"), megabyteText(plan.allowanceMB));
    setOrRemove(ini, kMobile, QStringLiteral("Modem"), plan.modem);
    setOrRemove(ini, kMobile, QStringLiteral("Ussd"), plan.ussdCode);
    setOrRemove(ini, kMobile, QStringLiteral("UssdAfter"), plan.ussdAfterConnection ? kOne : QString());
    // The section goes only when no key at all is left in it, the user's own keys included.
    if (ini.SectionExists(kMobile) && ini.ValuesCount(kMobile) == 0)
        ini.RemoveSection(kMobile);
}

void writeStatisticsPlace(clsINI &ini, const StatisticsPlace &place)
{
    const std::optional<QRect> &g = place.geometry;
    // Without geometry each text is empty and the four keys are taken out, so the zeros passed in
    // never reach the file.
    const auto number = [&g](int value) { return g ? QString::number(value) : QString(); };
    setOrRemove(ini, kStatistics, QStringLiteral("Left"), number(g ? g->x() : 0));
    setOrRemove(ini, kStatistics, QStringLiteral("Top"), number(g ? g->y() : 0));
    setOrRemove(ini, kStatistics, QStringLiteral("Width"), number(g ? g->width() : 0));
    setOrRemove(ini, kStatistics, QStringLiteral("Height"), number(g ? g->height() : 0));
    setOrRemove(ini, kStatistics, QStringLiteral("Page"), place.page);
    if (ini.SectionExists(kStatistics) && ini.ValuesCount(kStatistics) == 0)
        ini.RemoveSection(kStatistics);
}

void writeLimits(clsINI &ini, std::optional<qint64> warnBelow, bool hangUpAtZero)
{
    // Warn is written even when off ("Warn="), but a text of the user's that
    // could not be used stays until a threshold is set.
    if (warnBelow || !holdsUnusableAmount(ini, kLimits, QStringLiteral("Warn")))
        ini.Value(kLimits, QStringLiteral("Warn"), limitText(warnBelow));
    ini.Value(kLimits, QStringLiteral("HangUp"), flag(hangUpAtZero));
}

SaveOutcome writeSettings(clsINI &ini, const StoredSettings &s)
{
    // The keys of fixed meaning come first; the tarif and files sections are rebuilt last, after
    // the list has been checked.
    writeBalance(ini, s.balance);
    ini.Value(kShow, QStringLiteral("Money"), QString::number(s.showMoney));
    ini.Value(kShow, QStringLiteral("Ostat"), QString::number(s.showOstat));
    ini.Value(kShow, QStringLiteral("Tsys"), QString::number(s.showTsys));
    ini.Value(kOther, QStringLiteral("Kor"), QString::number(qint16(s.correction)));
    ini.Value(kOther, QStringLiteral("Left"), QString::number(s.left));
    ini.Value(kOther, QStringLiteral("Top"), QString::number(s.top));
    // Any language other than Russian or English leaves the Language key as the file holds it.
    if (InterfaceLanguage::russian(s.language) || s.language == InterfaceLanguage::kEnglish)
        ini.Value(kOther, QStringLiteral("Language"), flag(InterfaceLanguage::russian(s.language)));
    ini.Value(kOther, QStringLiteral("Alt"), QString::number(s.altMode));
    // A file without limits gets none, so it keeps its lines as they are.
    if (s.limitsStored)
        writeLimits(ini, s.warnBelow, s.hangUpAtZero);

    // A hand-edited file may hold the section twice: every copy goes, or an
    // old copy would take the new lines in and come back at the next read.
    while (ini.RemoveSection(kTarif)) {
    }
    // Added after every copy has been removed, the section comes back once, at the end of the
    // document.
    ini.AddSection(kTarif);
    // These refusals return with the old list removed and nothing new in its place. That is why
    // SaveSettings() and SaveWhole() return without writing this document.
    if (s.tariffs.isEmpty())
        return SaveOutcome::EmptyList;
    // A second line of the same text adds nothing.
    for (const TariffEntry &t : s.tariffs)
        ini.AddValue(kTarif, t.line, kZero);
    const bool anyTicked = std::any_of(s.tariffs.begin(), s.tariffs.end(),
                                       [](const TariffEntry &t) { return t.ticked; });
    if (!anyTicked)
        return SaveOutcome::NoTick;
    // Lines go in with 0 first and the ticked ones are then set to 1, so a line given twice, once
    // ticked, ends ticked.
    for (const TariffEntry &t : s.tariffs) {
        if (t.ticked)
            ini.Value(kTarif, t.line, kOne);
    }

    // The files section is rebuilt the same way, so stale or doubled slots do not survive.
    while (ini.RemoveSection(kFiles)) {
    }
    ini.AddSection(kFiles);
    // An empty slot gives the line "=0", which reading skips; two slots of the
    // same path give one line with the later slot's tick.
    for (const ProgramSlot &slot : s.programs)
        ini.Value(kFiles, slot.path, flag(slot.autoStart));
    return SaveOutcome::Saved;
}

SettingsFile::SettingsFile(QString path)
    : m_path(std::move(path))
{
}

void SettingsFile::LoadSettings(StoredSettings &settings)
{
    // ReadFailed() is asked right after FileName(), before the defaults can fill the document.
    clsINI ini;
    ini.FileName(m_path);
    // Once unreadable, always so for this run, even if the file can be read
    // later: what this run holds are the defaults, not the user's settings.
    if (ini.ReadFailed())
        m_unreadable = true;
    // Defaults go through write(), so a file marked unreadable just above refuses them and the
    // failure is recorded like any other.
    if (ensureDefaults(ini, [this](clsINI &defaults) { return write(defaults); })
        == DefaultsResult::WriteFailed)
        m_lastWriteFailed = true;
    // readSettings() overwrites the balance, so the earlier one is kept to put back when OstR is
    // beyond the range.
    const qint64 before = settings.balance;
    readSettings(ini, settings);
    const QString roubles = ini.Value(kOstatok, QStringLiteral("OstR"));
    if (balanceBeyondRange(roubles)) {
        settings.balance = before;
        // The raw texts are kept so every later balance write can restore them as the user wrote
        // them.
        m_ignoredRoubles = roubles;
        m_ignoredKopecks = ini.Value(kOstatok, QStringLiteral("OstK"));
    }
    tellUnusableAmounts(ini);
}

void SettingsFile::keepIgnoredBalance(clsINI &ini) const
{
    if (m_ignoredRoubles.isEmpty())
        return;
    ini.Value(kOstatok, QStringLiteral("OstR"), m_ignoredRoubles);
    // OstK is put back only when the file had one, so no key is invented.
    if (m_ignoredKopecks != clsINI::NotFound())
        ini.Value(kOstatok, QStringLiteral("OstK"), m_ignoredKopecks);
}

// Once a run for each, however often the file is read again.
void SettingsFile::tellUnusableAmounts(const clsINI &ini)
{
    // Lines are compared as whole texts: a changed value for the same key is a new line and is
    // told again.
    for (const QString &line : unusableAmounts(ini, m_path)) {
        if (m_toldUnusable.contains(line))
            continue;
        m_toldUnusable.append(line);
        qWarning("Kalvine: %s", qPrintable(line));
    }
}

SaveOutcome SettingsFile::SaveSettings(const StoredSettings &settings)
{
    clsINI ini;
    ini.FileName(m_path);
    const SaveOutcome outcome = writeSettings(ini, settings);
    if (outcome != SaveOutcome::Saved)
        return outcome;
    // writeSettings() has just put the in-memory balance into OstR and OstK; this puts an ignored
    // text back over it.
    keepIgnoredBalance(ini);
    return write(ini) ? SaveOutcome::Saved : SaveOutcome::NotWritten;
}

SaveOutcome SettingsFile::SaveWhole(const StoredSettings &settings)
{
    clsINI ini;
    ini.FileName(m_path);
    StoredSettings whole = settings;
    // The limits' section goes back even when the file had none.
    whole.limitsStored = whole.limitsStored || whole.warnBelow || whole.hangUpAtZero;
    const SaveOutcome outcome = writeSettings(ini, whole);
    if (outcome != SaveOutcome::Saved)
        return outcome;
    // The further keys follow writeSettings() and are skipped along with it when the list is
    // refused.
    writeCounted(ini, whole);
    writeDataLimits(ini, whole);
    writeMobile(ini, whole.mobile);
    writeStatisticsPlace(ini, whole.statistics);
    // DataWarned is only set here, never taken out.
    if (whole.dataWarnedPeriod.isValid())
        ini.Value(kLimits, QStringLiteral("DataWarned"), whole.dataWarnedPeriod.toString(Qt::ISODate));
    keepIgnoredBalance(ini);
    return write(ini) ? SaveOutcome::Saved : SaveOutcome::NotWritten;
}

bool SettingsFile::ReadTariffsAndSlots(StoredSettings &settings)
{
    // A file out of sync holds an older list or the defaults, which would replace the list in
    // force.
    if (!inSync())
        return false;
    clsINI ini;
    ini.FileName(m_path);
    // A file that is gone or without any section holds no list: the one in
    // force stays, rather than an empty list that no save would accept.
    if (ini.SectionsCount() == 0)
        return false;
    readTariffsAndSlots(ini, settings);
    return true;
}

bool SettingsFile::hasSections() const
{
    clsINI ini;
    ini.FileName(m_path);
    // The file is read afresh each time, so a file removed during the run gives false.
    return ini.SectionsCount() > 0;
}

bool SettingsFile::SaveBalance(qint64 balance)
{
    clsINI ini;
    ini.FileName(m_path);
    writeBalance(ini, balance);
    keepIgnoredBalance(ini);
    return write(ini);
}

bool SettingsFile::SaveLimits(std::optional<qint64> warnBelow, bool hangUpAtZero)
{
    clsINI ini;
    ini.FileName(m_path);
    // Only Warn and HangUp change, so the balance keys go back as they were read and need no
    // restore.
    writeLimits(ini, warnBelow, hangUpAtZero);
    return write(ini);
}

bool SettingsFile::SaveCounted(const StoredSettings &settings)
{
    clsINI ini;
    ini.FileName(m_path);
    writeCounted(ini, settings);
    return write(ini);
}

bool SettingsFile::SaveDataLimits(const StoredSettings &settings)
{
    clsINI ini;
    ini.FileName(m_path);
    writeDataLimits(ini, settings);
    return write(ini);
}

bool SettingsFile::SaveMobile(const MobilePlan &plan)
{
    clsINI ini;
    ini.FileName(m_path);
    writeMobile(ini, plan);
    return write(ini);
}

bool SettingsFile::SaveStatisticsPlace(const StatisticsPlace &place)
{
    clsINI ini;
    ini.FileName(m_path);
    writeStatisticsPlace(ini, place);
    return write(ini);
}

bool SettingsFile::SaveDataWarned(const QDate &period)
{
    clsINI ini;
    ini.FileName(m_path);
    ini.Value(kLimits, QStringLiteral("DataWarned"), period.toString(Qt::ISODate));
    return write(ini);
}

bool SettingsFile::SaveOnExit(qint64 balance, int left, int top)
{
    clsINI ini;
    ini.FileName(m_path);
    writeBalance(ini, balance);
    keepIgnoredBalance(ini);
    ini.Value(kOther, QStringLiteral("Left"), QString::number(left));
    ini.Value(kOther, QStringLiteral("Top"), QString::number(top));
    return write(ini);
}

bool SettingsFile::takeWarning()
{
    // Example: a failed write sets m_lastWriteFailed while m_warned is clear, so this returns true
    // once and false after that. A write that works clears m_warned, so the next failure is told
    // again.
    if (!m_lastWriteFailed || m_warned)
        return false;
    m_warned = true;
    return true;
}

bool SettingsFile::write(clsINI &ini)
{
    const WritePlace place = writePlace(m_path);
    // The refusal is logged only when its target changes, so saves repeated every second do not
    // repeat the message.
    if (place.refused && place.linkTarget != m_refusedLink)
        qWarning("Kalvine: %s is a link to %s, which is not a settings file: it is not written",
                 qPrintable(m_path), qPrintable(place.linkTarget));
    // A write that is not refused clears the target that refusedLink() reports.
    m_refusedLink = place.refused ? place.linkTarget : QString();
    // Because of the short-circuit, neither an unreadable file nor a refused link reaches
    // UpdateFileAt(). The write goes to the path that writePlace() chose.
    const bool written = !m_unreadable && !place.refused && ini.UpdateFileAt(place.path);
    // Every write sets the failure flag anew, so one success puts inSync() back to true.
    m_lastWriteFailed = !written;
    if (written)
        m_warned = false;
    return written;
}

} // namespace Settings
