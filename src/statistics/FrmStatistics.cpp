#include "statistics/FrmStatistics.h"

#include "statistics/BarChart.h"
#include "statistics/ConnectionListModel.h"
#include "statistics/FrmMobile.h"
#include "statistics/HistoryCsv.h"
#include "history/HistoryList.h"
#include "history/HistorySums.h"
#include "values/BillingPeriod.h"
#include "values/Amounts.h"
#include "values/DataSize.h"
#include "values/Money.h"
#include "values/TimeText.h"
#include "platform/Clock.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QScrollBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

const std::array<FrmStatistics::Caption, 38> FrmStatistics::Captions = {{
    {"", "Статистика", "Statistics"},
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
    {"GrpConnections", "Соединения", "Connections"},
    {"LstConnections", "Начало|Длительность|Деньги|Данные|Остаток|Имя|Оператор|Роуминг",
     "Start|Length|Money|Data|Balance after|Name|Operator|Roaming"},
    {"GrpLimits", "Ограничения", "Limits"},
    {"LblWarn", "Предупреждать, когда остаток ниже:", "Warn when the balance falls below:"},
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
    {"GrpModem", "Модем", "Modem"},
    {"GrpAnswers", "Ответы оператора о балансе", "The operator's answers on the balance"},
    {"LstAnswers", "Время|Код|Оператор|Ответ|Сумма|По счетчику|Разница|Установлено",
     "Time|Code|Operator|Answer|Amount|The meter's|Difference|Applied"},
    {"CmdMobile", "Мобильный тариф...", "Mobile plan..."},
    {"CmdExport", "Экспорт...", "Export..."},
    {"CmdClose", "Закрыть", "Close"},
    // Texts of the export, not of a widget.
    {"ExportFilter", "Файлы CSV (*.csv);;Все файлы (*)", "CSV files (*.csv);;All files (*)"},
    {"ExportFailed", "Не удалось записать файл\n%1", "Could not write the file\n%1"},
    // The counted modem's words, and the list's word for a connection that
    // roamed.
    {"ModemHome", "домашняя сеть", "home network"},
    {"ModemRoaming", "роуминг", "roaming"},
    {"ModemSearching", "поиск сети", "searching"},
    {"ModemNoNetwork", "нет сети", "no network"},
    {"ModemSignal", "сигнал %1 %", "signal %1 %"},
    {"RoamedYes", "да", "yes"},
}};

namespace {

const QString kSuggestedName = QStringLiteral("kalvine-history.csv");

// Month names in the interface's language, so that an English window shows
// no Russian word whatever the locale.
QLocale languageLocale(bool russian)
{
    return russian ? QLocale(QLocale::Russian, QLocale::Russia)
                   : QLocale(QLocale::English, QLocale::UnitedStates);
}

QLabel *label(QWidget *parent, const char *name, Qt::Alignment alignment = Qt::AlignLeft)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(alignment | Qt::AlignVCenter);
    return l;
}

template <class T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

FrmStatistics::FrmStatistics(const Clock &clock, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_clock(clock)
    , m_exportFolder(QDir::homePath())
{
    setObjectName(QStringLiteral("FrmStatistics"));

    // Totals: a row per period, a column for the time and one for the money.
    GrpTotals = named(new QGroupBox(this), "GrpTotals");
    auto *totals = new QGridLayout(GrpTotals);
    const Qt::Alignment right = Qt::AlignRight;
    LblTimeHead = label(GrpTotals, "LblTimeHead", right);
    LblMoneyHead = label(GrpTotals, "LblMoneyHead", right);
    LblMonth = label(GrpTotals, "LblMonth");
    LblMonthTime = label(GrpTotals, "LblMonthTime", right);
    LblMonthMoney = label(GrpTotals, "LblMonthMoney", right);
    LblToday = label(GrpTotals, "LblToday");
    LblTodayTime = label(GrpTotals, "LblTodayTime", right);
    LblTodayMoney = label(GrpTotals, "LblTodayMoney", right);
    LblDataHead = label(GrpTotals, "LblDataHead", right);
    LblMonthData = label(GrpTotals, "LblMonthData", right);
    LblTodayData = label(GrpTotals, "LblTodayData", right);
    totals->addWidget(LblDataHead, 0, 3);
    totals->addWidget(LblMonthData, 1, 3);
    totals->addWidget(LblTodayData, 2, 3);
    totals->addWidget(LblTimeHead, 0, 1);
    totals->addWidget(LblMoneyHead, 0, 2);
    totals->addWidget(LblMonth, 1, 0);
    totals->addWidget(LblMonthTime, 1, 1);
    totals->addWidget(LblMonthMoney, 1, 2);
    totals->addWidget(LblToday, 2, 0);
    totals->addWidget(LblTodayTime, 2, 1);
    totals->addWidget(LblTodayMoney, 2, 2);
    totals->setColumnStretch(0, 1);
    totals->setHorizontalSpacing(16);
    for (QLabel *value :
         {LblMonthTime, LblMonthMoney, LblMonthData, LblTodayTime, LblTodayMoney, LblTodayData}) {
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
    }

    // Limits.
    GrpLimits = named(new QGroupBox(this), "GrpLimits");
    auto *limits = new QGridLayout(GrpLimits);
    LblWarn = label(GrpLimits, "LblWarn");
    TxtWarn = named(new QLineEdit(GrpLimits), "TxtWarn");
    TxtWarn->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral(R"(\d{0,9}([.,]\d{0,2})?)")), TxtWarn));
    TxtWarn->setAlignment(Qt::AlignRight);
    LblWarn->setBuddy(TxtWarn);
    ChkHangUp = named(new QCheckBox(GrpLimits), "ChkHangUp");
    limits->addWidget(LblWarn, 0, 0);
    limits->addWidget(TxtWarn, 0, 1);
    limits->addWidget(ChkHangUp, 1, 0, 1, 2);
    // The billing period and the data allowance.
    LblPeriodDay = label(GrpLimits, "LblPeriodDay");
    SpnPeriodDay = named(new QSpinBox(GrpLimits), "SpnPeriodDay");
    SpnPeriodDay->setRange(BillingPeriod::kFirstDay, BillingPeriod::kLastDay);
    LblPeriodDay->setBuddy(SpnPeriodDay);
    LblDataWarn = label(GrpLimits, "LblDataWarn");
    TxtDataWarn = named(new QLineEdit(GrpLimits), "TxtDataWarn");
    LblDataLimit = label(GrpLimits, "LblDataLimit");
    TxtDataLimit = named(new QLineEdit(GrpLimits), "TxtDataLimit");
    for (QLineEdit *field : {TxtDataWarn, TxtDataLimit}) {
        field->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral(R"(\d{0,9})")), field));
        field->setAlignment(Qt::AlignRight);
        connect(field, &QLineEdit::editingFinished, this, &FrmStatistics::dataLimitsEdited);
    }
    LblDataWarn->setBuddy(TxtDataWarn);
    LblDataLimit->setBuddy(TxtDataLimit);
    limits->addWidget(LblPeriodDay, 2, 0);
    limits->addWidget(SpnPeriodDay, 2, 1);
    limits->addWidget(LblDataWarn, 3, 0);
    limits->addWidget(TxtDataWarn, 3, 1);
    limits->addWidget(LblDataLimit, 4, 0);
    limits->addWidget(TxtDataLimit, 4, 1);
    connect(SpnPeriodDay, &QSpinBox::valueChanged, this, &FrmStatistics::dataLimitsEdited);
    limits->setColumnStretch(0, 1);
    connect(TxtWarn, &QLineEdit::editingFinished, this, &FrmStatistics::warnEdited);
    connect(ChkHangUp, &QCheckBox::clicked, this,
            [this] { emit limitsChanged(m_warnBelow, ChkHangUp->isChecked()); });

    // What is counted: the user finds it beside the limits.
    GrpCounted = named(new QGroupBox(this), "GrpCounted");
    auto *counted = new QVBoxLayout(GrpCounted);
    CboCounted = named(new QComboBox(GrpCounted), "CboCounted");
    CboCounted->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CboCounted->setMinimumContentsLength(24);
    counted->addWidget(CboCounted);
    GrpCounted->setVisible(false);
    connect(CboCounted, &QComboBox::activated, this, [this](int index) {
        if (index != m_countedShown) {
            m_countedShown = index;
            emit countedChosen(index);
        }
    });

    // The counted modem, for a user who has one.
    GrpModem = named(new QGroupBox(this), "GrpModem");
    auto *modem = new QVBoxLayout(GrpModem);
    LblModem = label(GrpModem, "LblModem");
    modem->addWidget(LblModem);
    GrpModem->setVisible(false);

    auto *beside = new QVBoxLayout;
    beside->addWidget(GrpLimits);
    beside->addWidget(GrpCounted);
    beside->addWidget(GrpModem);
    auto *top = new QHBoxLayout;
    top->addWidget(GrpTotals, 1);
    top->addLayout(beside, 1);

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
    connect(OptDays, &QRadioButton::toggled, this, &FrmStatistics::refreshChart);

    GrpConnections = named(new QGroupBox(this), "GrpConnections");
    auto *list = new QVBoxLayout(GrpConnections);
    LstConnections = named(new QTreeView(GrpConnections), "LstConnections");
    m_rows = new ConnectionListModel(LstConnections);
    LstConnections->setModel(m_rows);
    LstConnections->setRootIsDecorated(false);
    LstConnections->setItemsExpandable(false);
    LstConnections->setUniformRowHeights(true);
    LstConnections->setAlternatingRowColors(true);
    LstConnections->setSelectionMode(QAbstractItemView::SingleSelection);
    LstConnections->header()->setStretchLastSection(false);
    LstConnections->header()->setSectionResizeMode(ConnectionListModel::StartColumn,
                                                   QHeaderView::Stretch);
    // Sized to the rows fetched, not to every row of the history.
    LstConnections->header()->setResizeContentsPrecision(ConnectionListModel::kPageRows);
    for (int column : {ConnectionListModel::LengthColumn, ConnectionListModel::MoneyColumn,
                       ConnectionListModel::BalanceColumn, ConnectionListModel::NameColumn,
                       ConnectionListModel::OperatorColumn, ConnectionListModel::RoamingColumn})
        LstConnections->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    list->addWidget(LstConnections);

    // The plan can be set before its modem is ever plugged in.
    Mobile = new FrmMobile(this);
    CmdMobile = named(new QPushButton(this), "CmdMobile");
    connect(CmdMobile, &QPushButton::clicked, Mobile, &FrmMobile::open);
    connect(Mobile, &FrmMobile::planEdited, this, &FrmStatistics::mobilePlanChanged);

    CmdExport = named(new QPushButton(this), "CmdExport");
    CmdClose = named(new QPushButton(this), "CmdClose");
    connect(CmdExport, &QPushButton::clicked, this, &FrmStatistics::exportCsv);
    connect(CmdClose, &QPushButton::clicked, this, &QWidget::close);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CmdMobile);
    buttons->addWidget(CmdExport);
    buttons->addStretch(1);
    buttons->addWidget(CmdClose);

    // The operator's answers, shown once there is one.
    GrpAnswers = named(new QGroupBox(this), "GrpAnswers");
    auto *answers = new QVBoxLayout(GrpAnswers);
    LstAnswers = named(new QTreeWidget(GrpAnswers), "LstAnswers");
    LstAnswers->setRootIsDecorated(false);
    LstAnswers->setAlternatingRowColors(true);
    LstAnswers->setColumnCount(8);
    LstAnswers->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A few of the latest answers in view: the connections keep the room.
    LstAnswers->setMaximumHeight(LstAnswers->fontMetrics().height() * 5);
    answers->addWidget(LstAnswers);
    GrpAnswers->setVisible(false);

    auto *window = new QVBoxLayout(this);
    window->addLayout(top);
    window->addWidget(GrpChart, 1);
    window->addWidget(GrpConnections, 1);
    window->addWidget(GrpAnswers);
    window->addLayout(buttons);

    setLanguage(true);
    setConnections({});
    resize(620, 640);
}

FrmStatistics::~FrmStatistics()
{
    // QWidget's destructor takes the focus from a field being edited, which
    // ends the edit when this part of the window is gone already.
    TxtWarn->disconnect(this);
}

QString FrmStatistics::caption(const char *name) const
{
    return WindowCaptions::text(Captions, name, m_russian);
}

void FrmStatistics::setCountedChoices(const QStringList &texts, int current)
{
    // The window alone, without a meter, has no choice to offer.
    GrpCounted->setVisible(!texts.isEmpty());
    CboCounted->clear();
    CboCounted->addItems(texts);
    CboCounted->setCurrentIndex(current);
    CboCounted->setEnabled(true);
    m_countedShown = current;
}

void FrmStatistics::setCountedPending(const QString &inForce)
{
    m_countedShown = -1;
    GrpCounted->setVisible(true);
    CboCounted->clear();
    if (!inForce.isEmpty()) {
        CboCounted->addItem(inForce);
        CboCounted->setCurrentIndex(0);
    }
    // Nothing to choose from yet: a choice now would name an entry that the
    // answer may not hold.
    CboCounted->setEnabled(false);
}

void FrmStatistics::setLanguage(bool russian)
{
    m_russian = russian;
    WindowCaptions::show(this, Captions, russian, [this](QObject *widget, const QString &text) {
        if (widget == LstConnections)
            m_rows->setHeadings(text.split(u'|'), caption("RoamedYes"), m_russian);
        else if (widget == LstAnswers)
            LstAnswers->setHeaderLabels(text.split(u'|'));
        else if (auto *chart = qobject_cast<BarChart *>(widget))
            chart->setEmptyText(text);
    });
    Mobile->setLanguage(russian);
    showCountedModem();
    showAnswers();
    // Wide enough for the placeholder and for any threshold, and no wider.
    const QFontMetrics metrics = TxtWarn->fontMetrics();
    TxtWarn->setFixedWidth(std::max(metrics.horizontalAdvance(TxtWarn->placeholderText()),
                                    metrics.horizontalAdvance(QStringLiteral("999999999,99")))
                           + 3 * metrics.averageCharWidth());
    // The month names, the tool tips' words and the units of data follow
    // the language.
    refreshChart();
    if (m_history)
        refreshTotals();
}

void FrmStatistics::setHistory(const HistoryView &history)
{
    m_history = &history;
    m_now = m_clock.localNow();
    refreshTotals();
    refreshChart();
    refreshList();
}

void FrmStatistics::setConnections(const QList<ConnectionRecord> &records)
{
    // The list shown goes only after the window has let go of it.
    auto list = std::make_unique<HistoryList>(records);
    setHistory(*list);
    m_list = std::move(list);
}

QList<ConnectionRecord> FrmStatistics::connections() const
{
    QList<ConnectionRecord> records;
    if (!m_history)
        return records;
    for (QList<ConnectionRecord> page = m_history->page(nullptr, ConnectionListModel::kPageRows);
         !page.isEmpty();
         page = m_history->page(&records.constLast(), ConnectionListModel::kPageRows))
        records.append(page);
    return records;
}

void FrmStatistics::refreshTotals()
{
    const HistorySums::Sum period =
        HistorySums::periodTotal(*m_history, m_now.date(), SpnPeriodDay->value());
    const HistorySums::Sum today = HistorySums::dayTotal(*m_history, m_now.date());
    LblMonthTime->setText(TimeText::durationText(period.seconds));
    LblMonthMoney->setText(Money::groupedText(period.money));
    LblMonthData->setText(DataSize::text(period.bytes, m_russian));
    LblTodayTime->setText(TimeText::durationText(today.seconds));
    LblTodayMoney->setText(Money::groupedText(today.money));
    LblTodayData->setText(DataSize::text(today.bytes, m_russian));
}

// A field left empty turns its limit off.
std::optional<qint64> FrmStatistics::megabytes(const QLineEdit *field)
{
    const std::optional<qint64> mb = Amounts::megabytes(field->text()).taken();
    return mb > 0 ? mb : std::nullopt;
}

void FrmStatistics::setDataLimits(int periodDay, std::optional<qint64> warnMB,
                                  std::optional<qint64> limitMB)
{
    const QSignalBlocker blocker(SpnPeriodDay);
    SpnPeriodDay->setValue(periodDay);
    TxtDataWarn->setText(warnMB ? QString::number(*warnMB) : QString());
    TxtDataLimit->setText(limitMB ? QString::number(*limitMB) : QString());
    m_dataLimits = {SpnPeriodDay->value(), warnMB, limitMB};
    if (m_history)
        refreshTotals();
}

void FrmStatistics::dataLimitsEdited()
{
    const DataLimits edited{SpnPeriodDay->value(), megabytes(TxtDataWarn), megabytes(TxtDataLimit)};
    TxtDataWarn->setText(edited.warnMB ? QString::number(*edited.warnMB) : QString());
    TxtDataLimit->setText(edited.limitMB ? QString::number(*edited.limitMB) : QString());
    if (edited == m_dataLimits)
        return;
    m_dataLimits = edited;
    if (m_history)
        refreshTotals();
    emit dataLimitsChanged(edited.periodDay, edited.warnMB, edited.limitMB);
}

// A bar per day, labelled with the day of the month, or per month, labelled
// with the month's short name; the tool tip names the period in full.
void FrmStatistics::refreshChart()
{
    const bool days = OptDays->isChecked();
    const QLocale locale;
    const QLocale words = languageLocale(m_russian);
    const QList<HistorySums::Sum> sums =
        !m_history ? QList<HistorySums::Sum>()
        : days     ? HistorySums::perDay(*m_history, m_now.date(), kDays)
                   : HistorySums::perMonth(*m_history, m_now.date(), kMonths);
    QList<BarChart::Bar> bars;
    bars.reserve(sums.size());
    for (const HistorySums::Sum &sum : sums) {
        const int month = sum.first.month();
        const QString period =
            days ? locale.toString(sum.first, QLocale::ShortFormat)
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

void FrmStatistics::refreshList()
{
    // A connection that starts comes in above the rows shown. A user reading
    // further down keeps the row at the top where it stands; a user at the
    // top of the list sees the new connection there.
    QScrollBar *bar = LstConnections->verticalScrollBar();
    const QPersistentModelIndex top =
        bar->value() > bar->minimum() ? QPersistentModelIndex(LstConnections->indexAt({0, 0}))
                                      : QPersistentModelIndex();
    const int offset = top.isValid() ? LstConnections->visualRect(top).top() : 0;
    m_rows->setHistory(m_history);
    if (!top.isValid())
        return;
    LstConnections->scrollTo(top, QAbstractItemView::PositionAtTop);
    if (LstConnections->verticalScrollMode() == QAbstractItemView::ScrollPerPixel)
        bar->setValue(bar->value() - offset);
}

void FrmStatistics::setLimits(std::optional<qint64> warnBelow, bool hangUpAtZero)
{
    m_warnBelow = warnBelow;
    showWarnBelow();
    ChkHangUp->setChecked(hangUpAtZero);
}

bool FrmStatistics::hangUpAtZero() const
{
    return ChkHangUp->isChecked();
}

void FrmStatistics::showWarnBelow()
{
    TxtWarn->setText(m_warnBelow ? Money::moneyText(*m_warnBelow) : QString());
}

// An empty field turns the warning off; a text that is no amount (a lone
// separator) gives the last value back.
void FrmStatistics::warnEdited()
{
    std::optional<qint64> edited;
    if (!TxtWarn->text().trimmed().isEmpty()) {
        edited = Amounts::money(TxtWarn->text(), Amounts::kThreshold).taken();
        if (!edited) {
            showWarnBelow();
            return;
        }
    }
    const bool changed = edited != m_warnBelow;
    m_warnBelow = edited;
    showWarnBelow();
    if (changed)
        emit limitsChanged(m_warnBelow, ChkHangUp->isChecked());
}

void FrmStatistics::setOperatorAnswers(const QList<UssdRecord> &answers)
{
    m_answers = answers;
    showAnswers();
}

// Each answer beside the meter's balance then: how far the estimate drifted.
void FrmStatistics::showAnswers()
{
    GrpAnswers->setVisible(!m_answers.isEmpty());
    LstAnswers->clear();
    const QLocale locale;
    for (const UssdRecord &answer : std::as_const(m_answers)) {
        const QString amount = answer.amount ? Money::moneyText(*answer.amount) : QString();
        const QString difference =
            answer.amount ? Money::moneyText(*answer.amount - answer.estimate) : QString();
        auto *row = new QTreeWidgetItem(
            LstAnswers,
            {locale.toString(answer.answered, QLocale::ShortFormat), answer.code,
             answer.operatorName, answer.reply.simplified(), amount,
             Money::moneyText(answer.estimate), difference,
             answer.applied ? caption("RoamedYes") : QString()});
        row->setToolTip(3, answer.reply);
        for (int column : {4, 5, 6})
            row->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void FrmStatistics::setCountedModem(const std::optional<Modems::Modem> &modem)
{
    m_countedModem = modem;
    showCountedModem();
}

// "MTS, roaming, LTE, signal 71 %": the operator by its name, else by its
// code; the technology when the modem names one the program knows.
void FrmStatistics::showCountedModem()
{
    GrpModem->setVisible(m_countedModem.has_value());
    if (!m_countedModem) {
        LblModem->clear();
        return;
    }
    const Modems::Modem &modem = *m_countedModem;
    QStringList parts;
    const QString op = !modem.operatorName.isEmpty() ? modem.operatorName : modem.operatorCode;
    if (!op.isEmpty())
        parts << op;
    static constexpr std::pair<Modems::Registration, const char *> kNetworks[] = {
        {Modems::Registration::Home, "ModemHome"},
        {Modems::Registration::Roaming, "ModemRoaming"},
        {Modems::Registration::Searching, "ModemSearching"},
        {Modems::Registration::None, "ModemNoNetwork"},
    };
    for (const auto &[registration, name] : kNetworks) {
        if (registration == modem.registration)
            parts << caption(name);
    }
    const QString technology = modems::technologyName(modem.accessTechnologies);
    if (!technology.isEmpty())
        parts << technology;
    parts << caption("ModemSignal").arg(modem.signalQuality);
    LblModem->setText(parts.join(QStringLiteral(", ")));
}

void FrmStatistics::setMobilePlan(const MobilePlan &plan)
{
    Mobile->setPlan(plan);
}

const MobilePlan &FrmStatistics::mobilePlan() const
{
    return Mobile->plan();
}

void FrmStatistics::setModems(const QList<Modems::Modem> &modems)
{
    Mobile->setModems(modems);
}

bool FrmStatistics::exportCsv()
{
    const QString path = FileDialog::getSaveFileName(
        this, caption("ExportFilter"), QDir(m_exportFolder).filePath(kSuggestedName));
    if (path.isEmpty())
        return false;
    m_exportFolder = QFileInfo(path).absolutePath();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !writeHistoryCsv(file, *m_history) || !file.commit()) {
        MessageBox::warning(this, windowTitle(),
                            caption("ExportFailed").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    return true;
}
