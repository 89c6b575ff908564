/*
 * Fills the Mobile page with three groups: the counted modem on one line, the plan's rows with the
 * button that opens FrmMobile, and a list of the operator's balance answers. The plan itself lives
 * in the FrmMobile, and showPlan reads it back from there. So the rows follow both setMobilePlan
 * and an edit accepted in that window, and only that edit emits mobilePlanChanged. The modem and
 * the answers are kept in members, so that setLanguage can redraw all three parts in the other
 * language.
 */
#include "statistics/MobilePage.h"

#include "statistics/FrmMobile.h"
#include "statistics/WidgetNames.h"
#include "values/Money.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

using WidgetNames::label;
using WidgetNames::named;

// Besides the widgets' captions, the last six entries are words looked up by caption(). The list's
// entry holds its eight column heads, split at '|'.
const std::array<MobilePage::Caption, 11> MobilePage::Captions = {{
    {"GrpModem", "Модем", "Modem"},
    {"GrpPlan", "Мобильный тариф", "Mobile plan"},
    {"CmdMobile", "Изменить тариф...", "Change the plan..."},
    {"GrpAnswers", "Ответы оператора о балансе", "The operator's answers on the balance"},
    {"LstAnswers", "Время|Код|Оператор|Ответ|Сумма|По счетчику|Разница|Установлено",
     "Time|Code|Operator|Answer|Amount|The meter's|Difference|Applied"},
    // The counted modem's words, and the answers' word for one applied.
    {"ModemHome", "домашняя сеть", "home network"},
    {"ModemRoaming", "роуминг", "roaming"},
    {"ModemSearching", "поиск сети", "searching"},
    {"ModemNoNetwork", "нет сети", "no network"},
    {"ModemSignal", "сигнал %1 %", "signal %1 %"},
    {"RoamedYes", "да", "yes"},
}};

MobilePage::MobilePage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PageMobile"));

    // The counted modem, for a user who has one.
    GrpModem = named(new QGroupBox(this), "GrpModem");
    auto *modem = new QVBoxLayout(GrpModem);
    LblModem = label(GrpModem, "LblModem");
    modem->addWidget(LblModem);
    // Hidden until setCountedModem hands it a modem.
    GrpModem->setVisible(false);

    // The plan can be set before its modem is ever plugged in.
    GrpPlan = named(new QGroupBox(this), "GrpPlan");
    auto *plan = new QGridLayout(GrpPlan);
    for (int row = 0; row < kPlanRows; ++row) {
        LblPlanNames[row] = new QLabel(GrpPlan);
        LblPlanValues[row] = new QLabel(GrpPlan);
        LblPlanValues[row]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        plan->addWidget(LblPlanNames[row], row, 0);
        plan->addWidget(LblPlanValues[row], row, 1);
    }
    // Built before the connections below, which use it as sender and receiver.
    Mobile = new FrmMobile(this);
    CmdMobile = named(new QPushButton(GrpPlan), "CmdMobile");
    connect(CmdMobile, &QPushButton::clicked, Mobile, &FrmMobile::open);
    // An edit accepted in the Mobile window redraws the rows before the signal goes out, so
    // listeners meet the new plan already shown.
    connect(Mobile, &FrmMobile::planEdited, this, [this](const MobilePlan &edited) {
        showPlan();
        emit mobilePlanChanged(edited);
    });
    auto *button = new QHBoxLayout;
    button->addWidget(CmdMobile);
    button->addStretch(1);
    // The button row sits under the last plan row, at row kPlanRows, across both columns.
    plan->addLayout(button, kPlanRows, 0, 1, 2);
    plan->setColumnStretch(1, 1);

    // The operator's answers, shown once there is one, with the page's room.
    GrpAnswers = named(new QGroupBox(this), "GrpAnswers");
    auto *answers = new QVBoxLayout(GrpAnswers);
    LstAnswers = named(new QTreeWidget(GrpAnswers), "LstAnswers");
    LstAnswers->setRootIsDecorated(false);
    LstAnswers->setAlternatingRowColors(true);
    // Eight columns: one per head in the caption, and one per text in each row that showAnswers
    // adds.
    LstAnswers->setColumnCount(8);
    LstAnswers->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    answers->addWidget(LstAnswers);
    GrpAnswers->setVisible(false);

    auto *page = new QVBoxLayout(this);
    page->addWidget(GrpModem);
    page->addWidget(GrpPlan);
    page->addWidget(GrpAnswers, 1);
    page->addStretch(0);
    // Comes last, because it writes to every widget built above.
    setLanguage(true);
}

QString MobilePage::caption(const char *name) const
{
    return WindowCaptions::text(Captions, name, m_russian);
}

void MobilePage::setLanguage(bool russian)
{
    m_russian = russian;
    WindowCaptions::show(this, Captions, russian, [this](QObject *widget, const QString &text) {
        // The list takes its caption as header labels rather than as a title, so the shared writer
        // hands it over here.
        if (widget == LstAnswers)
            LstAnswers->setHeaderLabels(text.split(u'|'));
    });
    Mobile->setLanguage(russian);
    showCountedModem();
    showAnswers();
    showPlan();
}

// Each row under the Mobile window's own caption of its field, and what the
// field says when it is empty.
void MobilePage::showPlan()
{
    const MobilePlan &plan = Mobile->plan();
    // An absent price gives an empty text, which the loop below replaces with the field's empty
    // wording.
    const auto money = [](std::optional<qint64> kopecks) {
        return kopecks ? Money::moneyText(*kopecks) : QString();
    };
    const std::pair<const char *, QString> rows[kPlanRows] = {
        {"HomePerMB", money(plan.homePerMB)},
        {"AllowanceMB", plan.allowanceMB ? QString::number(*plan.allowanceMB) : QString()},
        {"RoamingPerHour", money(plan.roamingPerHour)},
        {"RoamingPerMB", money(plan.roamingPerMB)},
        {"Ussd", plan.ussdCode},
    };
    for (int row = 0; row < kPlanRows; ++row) {
        // The field's key finds both captions in FrmMobile's table. For AllowanceMB,
        // LblAllowanceMB names the row, and with no free megabytes set, TxtAllowanceMB's text is
        // shown as the value.
        const QByteArray field = rows[row].first;
        LblPlanNames[row]->setText(
            WindowCaptions::text(FrmMobile::Captions, ("Lbl" + field).constData(), m_russian));
        const QString value = rows[row].second;
        LblPlanValues[row]->setText(
            !value.isEmpty()
                ? value
                : WindowCaptions::text(FrmMobile::Captions, ("Txt" + field).constData(), m_russian));
    }
}

void MobilePage::setMobilePlan(const MobilePlan &plan)
{
    Mobile->setPlan(plan);
    showPlan();
}

const MobilePlan &MobilePage::mobilePlan() const
{
    return Mobile->plan();
}

void MobilePage::setModems(const QList<Modems::Modem> &modems)
{
    Mobile->setModems(modems);
}

void MobilePage::setOperatorAnswers(const QList<UssdRecord> &answers)
{
    m_answers = answers;
    showAnswers();
}

// Each answer beside the meter's balance then: how far the estimate drifted.
// The time in the interface's language, the amounts in the user's own way.
void MobilePage::showAnswers()
{
    // The list is cleared before it is refilled, so repeated calls do not add the rows twice; an
    // empty list hides the group.
    GrpAnswers->setVisible(!m_answers.isEmpty());
    LstAnswers->clear();
    const QLocale words = WindowCaptions::locale(m_russian);
    for (const UssdRecord &answer : std::as_const(m_answers)) {
        const QString amount = answer.amount ? Money::moneyText(*answer.amount) : QString();
        // The operator's amount minus the meter's estimate: an amount of 100.00 against an
        // estimate of 102.50 shows -2.50. Without an amount, the difference stays empty.
        const QString difference =
            answer.amount ? Money::moneyText(*answer.amount - answer.estimate) : QString();
        auto *row = new QTreeWidgetItem(
            LstAnswers,
            {words.toString(answer.answered, QLocale::ShortFormat), answer.code,
             answer.operatorName, answer.reply.simplified(), amount,
             Money::moneyText(answer.estimate), difference,
             answer.applied ? caption("RoamedYes") : QString()});
        // The list shows the reply with its whitespace collapsed, while the tool tip keeps it as
        // it came.
        row->setToolTip(3, answer.reply);
        // The three amount columns line up on the right.
        for (int column : {4, 5, 6})
            row->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void MobilePage::setCountedModem(const std::optional<Modems::Modem> &modem)
{
    m_countedModem = modem;
    showCountedModem();
}

// "MTS, roaming, LTE, signal 71 %": the operator by its name, else by its
// code; the technology when the modem names one the program knows.
void MobilePage::showCountedModem()
{
    GrpModem->setVisible(m_countedModem.has_value());
    if (!m_countedModem) {
        LblModem->clear();
        return;
    }
    const Modems::Modem &modem = *m_countedModem;
    QStringList parts;
    // A modem with neither a name nor a code adds no operator part.
    const QString op = !modem.operatorName.isEmpty() ? modem.operatorName : modem.operatorCode;
    if (!op.isEmpty())
        parts << op;
    static constexpr std::pair<Modems::Registration, const char *> kNetworks[] = {
        {Modems::Registration::Home, "ModemHome"},
        {Modems::Registration::Roaming, "ModemRoaming"},
        {Modems::Registration::Searching, "ModemSearching"},
        {Modems::Registration::None, "ModemNoNetwork"},
    };
    // A registration the table lacks adds no word.
    for (const auto &[registration, name] : kNetworks) {
        if (registration == modem.registration)
            parts << caption(name);
    }
    const QString technology = modems::technologyName(modem.accessTechnologies);
    if (!technology.isEmpty())
        parts << technology;
    // The signal is always given, e.g. "signal 71 %" in English.
    parts << caption("ModemSignal").arg(modem.signalQuality);
    LblModem->setText(parts.join(QStringLiteral(", ")));
}
