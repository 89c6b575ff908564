/*
 * On each watch() call, decides which notices to give and whether to hang up, from the settings'
 * thresholds and the balance and period data passed in. Three flags, cleared by
 * connectionBegins(), limit the low-balance notice and each hang-up reason to once per connection.
 * The data warning is instead held to once per billing period by comparing the settings'
 * dataWarnedPeriod with the period start that the verdict hands back.
 */
#include "meter/Limits.h"

#include "platform/Bilingual.h"
#include "platform/InterfaceLanguage.h"
#include "values/DataSize.h"
#include "values/Money.h"

namespace {

// The desktop notification of a low balance: the balance and the threshold
// fill the two places.
constexpr Bilingual kLowBalance{"Остаток на счете %1: не больше порога %2.",
                                "The balance of the account is %1, at or below %2."};

// The billing period's data reached the user's warning: the data and the
// threshold fill the two places.
constexpr Bilingual kDataWarn{"За расчетный период передано %1: не меньше порога %2.",
                              "%1 transferred this billing period, at or above %2."};

bool moneyLow(const StoredSettings &settings, qint64 balance)
{
    // An unset threshold never warns, and a balance equal to the threshold does.
    return settings.warnBelow && balance <= *settings.warnBelow;
}

bool dataWarnReached(const StoredSettings &settings, qint64 periodData)
{
    // The threshold is megabytes times DataSize::kMegabyte, so a 500 MB warning is reached at
    // exactly 500 * kMegabyte bytes.
    return settings.dataWarnMB && periodData >= *settings.dataWarnMB * DataSize::kMegabyte;
}

} // namespace

void Limits::connectionBegins()
{
    m_lowBalanceTold = false;
    m_hungUpAtZero = false;
    m_hungUpAtData = false;
}

Limits::Verdict Limits::watch(const StoredSettings &settings, qint64 balance, qint64 periodData,
                              const QDate &periodStart)
{
    Verdict verdict;
    const bool russian = InterfaceLanguage::russian(settings.language);
    if (moneyLow(settings, balance) && !m_lowBalanceTold) {
        m_lowBalanceTold = true;
        verdict.notices.append(kLowBalance.text(russian).arg(
            Money::balanceText(balance), Money::balanceText(*settings.warnBelow)));
    }
    // A balance of 0 or below asks for a hang-up once, until connectionBegins() clears the flag.
    if (settings.hangUpAtZero && balance <= 0 && !m_hungUpAtZero) {
        m_hungUpAtZero = true;
        verdict.hangUp = true;
    }
    // This repeats on every call until the settings' dataWarnedPeriod equals periodStart. The
    // verdict returns periodStart in warnedPeriod for that purpose.
    if (dataWarnReached(settings, periodData) && settings.dataWarnedPeriod != periodStart) {
        verdict.warnedPeriod = periodStart;
        verdict.notices.append(kDataWarn.text(russian).arg(
            DataSize::text(periodData, russian),
            DataSize::text(*settings.dataWarnMB * DataSize::kMegabyte, russian)));
    }
    // Both hang-up reasons set the same hangUp field but are marked separately, so one firing does
    // not stop the other from firing later in the connection.
    if (settings.dataLimitMB && periodData >= *settings.dataLimitMB * DataSize::kMegabyte
        && !m_hungUpAtData) {
        m_hungUpAtData = true;
        verdict.hangUp = true;
    }
    return verdict;
}

bool Limits::low(const StoredSettings &settings, qint64 balance, qint64 periodData)
{
    // Reports whether either warning threshold is reached, without reading or changing the
    // once-only flags.
    return moneyLow(settings, balance) || dataWarnReached(settings, periodData);
}
