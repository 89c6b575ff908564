#include "meter/PeriodData.h"

#include "history/History.h"
#include "values/BillingPeriod.h"

PeriodData::PeriodData(const History &history)
    : m_history(history)
{
}

void PeriodData::refresh(const QDate &today, int periodDay)
{
    m_start = BillingPeriod::start(today, periodDay);
    const History::Data data =
        m_history.dataBetween(m_start, BillingPeriod::next(m_start, periodDay));
    m_before = data.total;
    m_roamingBefore = data.roaming;
}

bool PeriodData::follow(const QDate &today, int periodDay)
{
    if (BillingPeriod::start(today, periodDay) == m_start)
        return false;
    refresh(today, periodDay);
    return true;
}

void PeriodData::add(qint64 total, qint64 roaming)
{
    m_before += total;
    m_roamingBefore += roaming;
}
