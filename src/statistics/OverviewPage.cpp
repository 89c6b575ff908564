/*
 * Builds the Overview page and keeps its numbers: the period's and today's sums and the pace of
 * the last days. refreshTotals reads these from the history and then calls refreshForecast.
 * setHistory supplies the history and the time taken as now, while follow only adds a live
 * connection's growth over its stored row to the held sums and reads nothing. The setters write
 * the fields without emitting; the user's edits emit limitsChanged or dataLimitsChanged only when
 * the value differs from the one held. The page watches its parent's resizes to set its two top
 * columns side by side or one above the other.
 */
#include "statistics/OverviewPage.h"

#include "history/HistoryView.h"
#include "statistics/BarChart.h"
#include "statistics/WidgetNames.h"
#include "values/BillingPeriod.h"
#include "values/DataSize.h"
#include "values/Amounts.h"
#include "values/Forecast.h"
#include "values/Money.h"
#include "values/TimeText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

using WidgetNames::label;
using WidgetNames::named;

// Keyed by object name; the last three are words of the forecast, looked up by caption().
const std::array<OverviewPage::Caption, 29> OverviewPage::Captions = {{
    {"GrpTotals", "Итоги", "Totals"},
    {"LblTimeHead", "Время", "Time"},
    {"LblMoneyHead", "Деньги", "Money"},
    {"LblDataHead", "Данные", "Data"},
    {"LblMonth", "Этот период", "This period"},
    {"LblToday", "Сегодня", "Today"},
    {"GrpChart", "Расходы", "Money spent"},
    {"OptDays", "По дням, 31 день", "By day, 31 days"},
    {"OptMonths", "По месяцам, 12 месяцев", "By month, 12 months"},
    {"Chart", "Соединений не было", "No connections"},
    {"GrpLimits", "Ограничения", "Limits"},
    {"LblWarn", "Предупреждать, когда остаток не больше:", "Warn when the balance is at or below:"},
    {"TxtWarn", "не предупреждать", "no warning"},
    {"ChkHangUp", "Разрывать соединение, когда остаток дойдёт до нуля",
     "Hang up when the balance reaches zero"},
    {"LblPeriodDay", "Расчетный период начинается числа:", "The billing period starts on day:"},
    {"LblDataWarn", "Предупреждать, когда данных за период, МБ:",
     "Warn when the period's data reaches, MB:"},
    {"LblDataLimit", "Разрывать соединение, когда данных за период, МБ:",
     "Hang up when the period's data reaches, MB:"},
    {"TxtDataWarn", "нет", "none"},
    {"TxtDataLimit", "нет", "none"},
    {"GrpCounted", "Учитываемое соединение", "Counted connection"},
    {"CboCounted", "Запрос к диспетчеру сети...", "Asking the network manager..."},
    {"GrpForecast", "Прогноз при темпе последних 14 дней", "At the pace of the last 14 days"},
    {"LblForecastNote", "Прогноз появится, когда соединения будут хотя бы в 3 из последних 14 дней.",
     "The forecast shows once there are connections on 3 of the last 14 days."},
    {"LblBalanceOut", "Остаток дойдёт до нуля:", "The balance reaches zero:"},
    {"LblAllowanceOut", "Бесплатные мегабайты кончатся:", "The free megabytes run out:"},
    {"LblLimitOut", "Данных за период будет до ограничения:",
     "The period's data reaches its limit:"},
    // The forecast's words, not a widget's.
    {"ForecastReached", "уже", "already"},
    {"ForecastNotAtThisPace", "не при таком темпе", "not at this pace"},
    {"ForecastToday", "сегодня", "today"},
}};

OverviewPage::OverviewPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PageOverview"));

    // Totals: a row per period, a column for the time, the money and the data.
    GrpTotals = named(new QGroupBox(this), "GrpTotals");
    auto *totals = new QGridLayout(GrpTotals);
    const Qt::Alignment right = Qt::AlignRight;
    LblTimeHead = label(GrpTotals, "LblTimeHead", right);
    LblMoneyHead = label(GrpTotals, "LblMoneyHead", right);
    LblDataHead = label(GrpTotals, "LblDataHead", right);
    LblMonth = label(GrpTotals, "LblMonth");
    LblMonthTime = label(GrpTotals, "LblMonthTime", right);
    LblMonthMoney = label(GrpTotals, "LblMonthMoney", right);
    LblMonthData = label(GrpTotals, "LblMonthData", right);
    LblToday = label(GrpTotals, "LblToday");
    LblTodayTime = label(GrpTotals, "LblTodayTime", right);
    LblTodayMoney = label(GrpTotals, "LblTodayMoney", right);
    LblTodayData = label(GrpTotals, "LblTodayData", right);
    // A null cell leaves the corner above the period names empty.
    QLabel *const grid[3][4] = {
        {nullptr, LblTimeHead, LblMoneyHead, LblDataHead},
        {LblMonth, LblMonthTime, LblMonthMoney, LblMonthData},
        {LblToday, LblTodayTime, LblTodayMoney, LblTodayData},
    };
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            if (grid[row][column])
                totals->addWidget(grid[row][column], row, column);
        }
    }
    totals->setColumnStretch(0, 1);
    totals->setHorizontalSpacing(16);
    // The stretch below the last row keeps the rows at the top of the group.
    totals->setRowStretch(3, 1);
    for (QLabel *value :
         {LblMonthTime, LblMonthMoney, LblMonthData, LblTodayTime, LblTodayMoney, LblTodayData}) {
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
    }

    // The forecast, under the totals it follows from.
    GrpForecast = named(new QGroupBox(this), "GrpForecast");
    auto *forecast = new QGridLayout(GrpForecast);
    LblForecastNote = label(GrpForecast, "LblForecastNote");
    LblForecastNote->setWordWrap(true);
    forecast->addWidget(LblForecastNote, 0, 0, 1, 2);
    LblBalanceOut = label(GrpForecast, "LblBalanceOut");
    LblBalanceOutDate = label(GrpForecast, "LblBalanceOutDate", right);
    LblAllowanceOut = label(GrpForecast, "LblAllowanceOut");
    LblAllowanceOutDate = label(GrpForecast, "LblAllowanceOutDate", right);
    LblLimitOut = label(GrpForecast, "LblLimitOut");
    LblLimitOutDate = label(GrpForecast, "LblLimitOutDate", right);
    forecast->addWidget(LblBalanceOut, 1, 0);
    forecast->addWidget(LblBalanceOutDate, 1, 1);
    forecast->addWidget(LblAllowanceOut, 2, 0);
    forecast->addWidget(LblAllowanceOutDate, 2, 1);
    forecast->addWidget(LblLimitOut, 3, 0);
    forecast->addWidget(LblLimitOutDate, 3, 1);
    forecast->setColumnStretch(0, 1);

    // Limits.
    GrpLimits = named(new QGroupBox(this), "GrpLimits");
    auto *limits = new QGridLayout(GrpLimits);
    LblWarn = label(GrpLimits, "LblWarn");
    TxtWarn = named(new QLineEdit(GrpLimits), "TxtWarn");
    // Up to nine digits and, after a dot or comma, up to two more. A lone separator also matches,
    // and warnEdited turns that back.
    TxtWarn->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral(R"(\d{0,9}([.,]\d{0,2})?)")), TxtWarn));
    TxtWarn->setAlignment(Qt::AlignRight);
    LblWarn->setBuddy(TxtWarn);
    ChkHangUp = named(new QCheckBox(GrpLimits), "ChkHangUp");
    LblPeriodDay = label(GrpLimits, "LblPeriodDay");
    SpnPeriodDay = named(new QSpinBox(GrpLimits), "SpnPeriodDay");
    SpnPeriodDay->setRange(BillingPeriod::kFirstDay, BillingPeriod::kLastDay);
    LblPeriodDay->setBuddy(SpnPeriodDay);
    LblDataWarn = label(GrpLimits, "LblDataWarn");
    TxtDataWarn = named(new QLineEdit(GrpLimits), "TxtDataWarn");
    LblDataLimit = label(GrpLimits, "LblDataLimit");
    TxtDataLimit = named(new QLineEdit(GrpLimits), "TxtDataLimit");
    for (QLineEdit *field : {TxtDataWarn, TxtDataLimit}) {
        // Whole megabytes, up to nine digits.
        field->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral(R"(\d{0,9})")), field));
        field->setAlignment(Qt::AlignRight);
        // Both fields and the period's spin box share dataLimitsEdited, which emits only when
        // something changed.
        connect(field, &QLineEdit::editingFinished, this, &OverviewPage::dataLimitsEdited);
    }
    LblDataWarn->setBuddy(TxtDataWarn);
    LblDataLimit->setBuddy(TxtDataLimit);
    limits->addWidget(LblWarn, 0, 0);
    limits->addWidget(TxtWarn, 0, 1);
    limits->addWidget(ChkHangUp, 1, 0, 1, 2);
    limits->addWidget(LblPeriodDay, 2, 0);
    limits->addWidget(SpnPeriodDay, 2, 1);
    limits->addWidget(LblDataWarn, 3, 0);
    limits->addWidget(TxtDataWarn, 3, 1);
    limits->addWidget(LblDataLimit, 4, 0);
    limits->addWidget(TxtDataLimit, 4, 1);
    limits->setColumnStretch(0, 1);
    connect(SpnPeriodDay, &QSpinBox::valueChanged, this, &OverviewPage::dataLimitsEdited);
    connect(TxtWarn, &QLineEdit::editingFinished, this, &OverviewPage::warnEdited);
    // clicked comes from the user, not from setChecked, so setLimits raises nothing. The threshold
    // sent is the held one, not a half-typed text.
    connect(ChkHangUp, &QCheckBox::clicked, this,
            [this] { emit limitsChanged(m_warnBelow, ChkHangUp->isChecked()); });

    // What is counted: the user finds it beside the limits.
    GrpCounted = named(new QGroupBox(this), "GrpCounted");
    auto *counted = new QVBoxLayout(GrpCounted);
    CboCounted = named(new QComboBox(GrpCounted), "CboCounted");
    CboCounted->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CboCounted->setMinimumContentsLength(24);
    counted->addWidget(CboCounted);
    // Hidden until choices or a pending state arrive.
    GrpCounted->setVisible(false);
    connect(CboCounted, &QComboBox::activated, this, [this](int index) {
        // Picking the entry already shown emits nothing.
        if (index != m_countedShown) {
            m_countedShown = index;
            emit countedChosen(index);
        }
    });

    // The chart and its two periods.
    GrpChart = named(new QGroupBox(this), "GrpChart");
    auto *chart = new QVBoxLayout(GrpChart);
    OptDays = named(new QRadioButton(GrpChart), "OptDays");
    OptMonths = named(new QRadioButton(GrpChart), "OptMonths");
    OptDays->setChecked(true);
    auto *periods = new QHBoxLayout;
    periods->addWidget(OptDays);
    periods->addWidget(OptMonths);
    periods->addStretch(1);
    Chart = named(new BarChart(GrpChart), "Chart");
    chart->addLayout(periods);
    chart->addWidget(Chart, 1);
    // The two buttons exclude each other, so every switch toggles OptDays, and one connection is
    // enough.
    connect(OptDays, &QRadioButton::toggled, this, &OverviewPage::refreshChart);

    // Left what was spent and what is to come; right what the user sets.
    m_spent = new QVBoxLayout;
    m_spent->addWidget(GrpTotals);
    m_spent->addWidget(GrpForecast, 1);
    m_set = new QVBoxLayout;
    m_set->addWidget(GrpLimits);
    m_set->addWidget(GrpCounted);
    m_set->addStretch(1);
    m_top = new QHBoxLayout;
    m_top->addLayout(m_spent, 1);
    m_top->addLayout(m_set, 1);
    auto *page = new QVBoxLayout(this);
    page->addLayout(m_top);
    page->addWidget(GrpChart, 1);

    setLanguage(true);
}

OverviewPage::~OverviewPage()
{
    // QWidget's destructor takes the focus from a field being edited, which
    // ends the edit when this part of the page is gone already.
    TxtWarn->disconnect(this);
    for (QLineEdit *field : {TxtDataWarn, TxtDataLimit})
        field->disconnect(this);
}

// The page lives in a scroll area, which never makes it narrower than it
// can be: the room it has is its parent's, the scroll area's viewport.
bool OverviewPage::event(QEvent *event)
{
    // The filter moves with the parent: it is taken off the old parent before the change and put
    // on the new one after.
    if (event->type() == QEvent::ParentAboutToChange && parentWidget())
        parentWidget()->removeEventFilter(this);
    else if (event->type() == QEvent::ParentChange && parentWidget())
        parentWidget()->installEventFilter(this);
    return QWidget::event(event);
}

bool OverviewPage::eventFilter(QObject *watched, QEvent *event)
{
    // The parent's width, not the page's own, decides the layout.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        arrange(static_cast<QResizeEvent *>(event)->size().width());
    return QWidget::eventFilter(watched, event);
}

void OverviewPage::arrange(int width)
{
    const QMargins margins = layout()->contentsMargins();
    // The least width both columns need side by side. With minimums of 300 and 280, a spacing of 6
    // and margins of 9 each, that is 604: a viewport of 600 stacks them, and one of 604 does not.
    const int sideBySide = m_spent->minimumSize().width() + m_set->minimumSize().width()
                           + m_top->spacing() + margins.left() + margins.right();
    m_top->setDirection(width >= sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

QString OverviewPage::caption(const char *name) const
{
    return WindowCaptions::text(Captions, name, m_russian);
}

void OverviewPage::setLanguage(bool russian)
{
    m_russian = russian;
    WindowCaptions::show(this, Captions, russian, [](QObject *widget, const QString &text) {
        if (auto *chart = qobject_cast<BarChart *>(widget))
            chart->setEmptyText(text);
    });
    // Wide enough for the placeholder and for any threshold, and no wider.
    const QFontMetrics metrics = TxtWarn->fontMetrics();
    // Measured again on each language change, because the placeholder's text changes with the
    // language. "999999999,99" is the widest amount the validator takes.
    TxtWarn->setFixedWidth(std::max(metrics.horizontalAdvance(TxtWarn->placeholderText()),
                                    metrics.horizontalAdvance(QStringLiteral("999999999,99")))
                           + 3 * metrics.averageCharWidth());
    // The month names, the tool tips' words and the units of data follow
    // the language.
    refreshChart();
    // The held sums are written again in the other units; the history is not read again.
    showTotals(m_period, m_today);
    refreshForecast();
}

void OverviewPage::setHistory(const HistoryView *history, const QDateTime &now)
{
    m_history = history;
    m_now = now;
    refreshTotals();
    refreshChart();
}

void OverviewPage::refreshTotals()
{
    // Reset first, so a page with no history shows zeros and no pace.
    m_period = {};
    m_today = {};
    m_paceMoney = m_paceBytes = 0;
    m_paceDaysUsed = 0;
    if (m_history) {
        const QDate today = m_now.date();
        m_period = HistorySums::periodTotal(*m_history, today, SpnPeriodDay->value());
        m_today = HistorySums::dayTotal(*m_history, today);
        // The pace covers the last Forecast::kPaceDays days, ending today.
        for (const HistorySums::Sum &day :
             HistorySums::perDay(*m_history, today, Forecast::kPaceDays)) {
            m_paceMoney += day.money;
            m_paceBytes += day.bytes;
            // A day with money but no time and no data is not counted as a day of use.
            if (day.seconds > 0 || day.bytes > 0)
                ++m_paceDaysUsed;
        }
    }
    showTotals(m_period, m_today);
    refreshForecast();
}

void OverviewPage::showTotals(const HistorySums::Sum &period, const HistorySums::Sum &today)
{
    // Only the units of data follow the language here.
    LblMonthTime->setText(TimeText::durationText(period.seconds));
    LblMonthMoney->setText(Money::groupedText(period.money));
    LblMonthData->setText(DataSize::text(period.bytes, m_russian));
    LblTodayTime->setText(TimeText::durationText(today.seconds));
    LblTodayMoney->setText(Money::groupedText(today.money));
    LblTodayData->setText(DataSize::text(today.bytes, m_russian));
}

namespace {

qint64 bytesOf(const ConnectionRecord &record)
{
    // A missing count adds nothing to the sum.
    return record.received.value_or(0) + record.sent.value_or(0);
}

} // namespace

// The counted connection counts in the day it started, as in the history.
void OverviewPage::follow(const ConnectionRecord &stored, const ConnectionRecord &live)
{
    // Only the growth since the history's row is added. Stored at 600 s and live at 660 s adds 60
    // s, so the totals read from the history are not counted twice.
    const HistorySums::Sum more{{}, live.seconds - stored.seconds, live.money - stored.money,
                                bytesOf(live) - bytesOf(stored)};
    const auto plus = [&more](HistorySums::Sum sum) {
        sum.seconds += more.seconds;
        sum.money += more.money;
        sum.bytes += more.bytes;
        return sum;
    };
    const QDate started = HistorySums::startDate(stored);
    const QDate today = m_now.date();
    // Uses the spin box's day, as refreshTotals does.
    const bool inPeriod = started >= BillingPeriod::start(today, SpnPeriodDay->value());
    // The start date decides, not today: a connection begun before midnight still grows the period
    // it started in, but no longer today's sum.
    showTotals(inPeriod ? plus(m_period) : m_period, started == today ? plus(m_today) : m_today);
}

void OverviewPage::setBalance(qint64 balance)
{
    // An unchanged balance skips the recomputation.
    if (balance == m_balance)
        return;
    m_balance = balance;
    refreshForecast();
}

void OverviewPage::setAllowance(std::optional<qint64> allowanceMB)
{
    m_allowanceMB = allowanceMB;
    refreshForecast();
}

void OverviewPage::refreshForecast()
{
    // Before setHistory gives a time, now is invalid and the date is null.
    const QDate today = m_now.isValid() ? m_now.date() : QDate();
    Forecast::Outlook outlook = Forecast::outlook(
        {m_paceMoney, m_paceBytes, m_paceDaysUsed},
        {today, SpnPeriodDay->value(), m_balance.value_or(0), m_period.bytes, m_allowanceMB,
         m_dataLimits.limitMB});
    // Without a known balance, the zero passed in is not reckoned with: that estimate goes back to
    // its default.
    if (!m_balance)
        outlook.balance = {};
    // The note explaining the missing forecast shows exactly when no forecast does.
    LblForecastNote->setVisible(!outlook.shown);
    const QLocale words = WindowCaptions::locale(m_russian);
    const auto show = [&](const Forecast::Estimate &estimate, QLabel *name, QLabel *date) {
        // A row shows only when the forecast is shown and its estimate is not Off.
        const bool shown = outlook.shown && estimate.when != Forecast::When::Off;
        name->setVisible(shown);
        date->setVisible(shown);
        switch (estimate.when) {
        case Forecast::When::Reached:
            date->setText(caption("ForecastReached"));
            break;
        case Forecast::When::NotAtThisPace:
            date->setText(caption("ForecastNotAtThisPace"));
            break;
        case Forecast::When::On:
            // Today's date shows as a word. Other dates put the day before the month in Russian
            // and the month first in English, e.g. "March 5".
            date->setText(estimate.date == today
                              ? caption("ForecastToday")
                              : words.toString(estimate.date, m_russian ? QStringLiteral("d MMMM")
                                                                   : QStringLiteral("MMMM d")));
            break;
        case Forecast::When::Off:
            date->clear();
            break;
        }
    };
    show(outlook.balance, LblBalanceOut, LblBalanceOutDate);
    show(outlook.allowance, LblAllowanceOut, LblAllowanceOutDate);
    show(outlook.limit, LblLimitOut, LblLimitOutDate);
}

// A bar per day, labelled with the day of the month, or per month, labelled
// with the month's short name; the tool tip names the period in full, in
// the interface's language, and the amounts in the user's own way.
void OverviewPage::refreshChart()
{
    const bool days = OptDays->isChecked();
    const QLocale words = WindowCaptions::locale(m_russian);
    // Without a history the list is empty, and the chart shows its empty text, the caption keyed
    // "Chart".
    const QList<HistorySums::Sum> sums =
        !m_history ? QList<HistorySums::Sum>()
        : days     ? HistorySums::perDay(*m_history, m_now.date(), kDays)
                   : HistorySums::perMonth(*m_history, m_now.date(), kMonths);
    QList<BarChart::Bar> bars;
    bars.reserve(sums.size());
    for (const HistorySums::Sum &sum : sums) {
        const int month = sum.first.month();
        // The bar's label is short, the day number or the month's short name; the tool tip names
        // the whole day, or the month with its year.
        const QString period =
            days ? words.toString(sum.first, QLocale::ShortFormat)
                 : words.standaloneMonthName(month) + u' ' + QString::number(sum.first.year());
        const QString money = Money::groupedText(sum.money);
        bars.append({days ? QString::number(sum.first.day())
                          : words.standaloneMonthName(month, QLocale::ShortFormat),
                     sum.money, money,
                     period + u'\n' + caption("LblMoneyHead") + QStringLiteral(": ") + money
                         + u'\n' + caption("LblTimeHead") + QStringLiteral(": ")
                         + TimeText::durationText(sum.seconds) + u'\n' + caption("LblDataHead")
                         + QStringLiteral(": ") + DataSize::text(sum.bytes, m_russian)});
    }
    Chart->setBars(bars);
}

void OverviewPage::setLimits(std::optional<qint64> warnBelow, bool hangUpAtZero)
{
    // Nothing is emitted here: setText raises no editingFinished, and setChecked raises no
    // clicked.
    m_warnBelow = warnBelow;
    showWarnBelow();
    ChkHangUp->setChecked(hangUpAtZero);
}

bool OverviewPage::hangUpAtZero() const
{
    return ChkHangUp->isChecked();
}

void OverviewPage::showWarnBelow()
{
    // Rewriting the field replaces what the user typed with the held amount's form.
    TxtWarn->setText(m_warnBelow ? Money::moneyText(*m_warnBelow) : QString());
}

// An empty field turns the warning off; a text that is no amount (a lone
// separator) gives the last value back.
void OverviewPage::warnEdited()
{
    std::optional<qint64> edited;
    if (!TxtWarn->text().trimmed().isEmpty()) {
        edited = Amounts::money(TxtWarn->text(), Amounts::kThreshold).taken();
        if (!edited) {
            showWarnBelow();
            return;
        }
    }
    // Compared before storing. The field is rewritten even when nothing changed, so the typed text
    // always gives way to the held amount's form.
    const bool changed = edited != m_warnBelow;
    m_warnBelow = edited;
    showWarnBelow();
    if (changed)
        emit limitsChanged(m_warnBelow, ChkHangUp->isChecked());
}

// A field left empty turns its limit off.
std::optional<qint64> OverviewPage::megabytes(const QLineEdit *field)
{
    const std::optional<qint64> mb = Amounts::megabytes(field->text()).taken();
    // An optional with no value never compares above 0, so both an empty field and "0" give no
    // limit.
    return mb > 0 ? mb : std::nullopt;
}

void OverviewPage::setDataLimits(int periodDay, std::optional<qint64> warnMB,
                                 std::optional<qint64> limitMB)
{
    // Blocked so that setting the day does not call dataLimitsEdited and send the value back as if
    // the user had edited it.
    const QSignalBlocker blocker(SpnPeriodDay);
    SpnPeriodDay->setValue(periodDay);
    TxtDataWarn->setText(warnMB ? QString::number(*warnMB) : QString());
    TxtDataLimit->setText(limitMB ? QString::number(*limitMB) : QString());
    // The day is read back from the spin box, which clamps it to the range set in the constructor,
    // so the held limits match what is shown.
    m_dataLimits = {SpnPeriodDay->value(), warnMB, limitMB};
    // A new period day moves the period, so its sums are read again.
    refreshTotals();
}

void OverviewPage::dataLimitsEdited()
{
    // Each field goes through megabytes(); the day comes straight from the spin box.
    const DataLimits edited{SpnPeriodDay->value(), megabytes(TxtDataWarn), megabytes(TxtDataLimit)};
    // The fields are rewritten from the values taken, so a "0" that was turned into no limit shows
    // empty.
    TxtDataWarn->setText(edited.warnMB ? QString::number(*edited.warnMB) : QString());
    TxtDataLimit->setText(edited.limitMB ? QString::number(*edited.limitMB) : QString());
    // An edit that changes nothing, such as leaving a field untouched, emits nothing.
    if (edited == m_dataLimits)
        return;
    m_dataLimits = edited;
    refreshTotals();
    emit dataLimitsChanged(edited.periodDay, edited.warnMB, edited.limitMB);
}

void OverviewPage::setCountedChoices(const QStringList &texts, int current)
{
    // The window alone, without a meter, has no choice to offer.
    GrpCounted->setVisible(!texts.isEmpty());
    CboCounted->clear();
    CboCounted->addItems(texts);
    // m_countedShown follows the current index, so activating the current entry emits nothing.
    CboCounted->setCurrentIndex(current);
    // Enabled again after setCountedPending disabled it.
    CboCounted->setEnabled(true);
    m_countedShown = current;
}

void OverviewPage::setCountedPending(const QString &inForce)
{
    // -1 matches no index: while the answer is awaited, no entry counts as chosen.
    m_countedShown = -1;
    GrpCounted->setVisible(true);
    CboCounted->clear();
    // The connection in force, when known, is shown alone as the current entry.
    if (!inForce.isEmpty()) {
        CboCounted->addItem(inForce);
        CboCounted->setCurrentIndex(0);
    }
    // Nothing to choose from yet: a choice now would name an entry that the
    // answer may not hold.
    CboCounted->setEnabled(false);
}
