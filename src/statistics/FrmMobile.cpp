#include "statistics/FrmMobile.h"

#include "platform/KeptInWorkArea.h"
#include "platform/MessageBox.h"
#include "settings/StoredValues.h"
#include "values/Amounts.h"
#include "values/Digits.h"
#include "values/Money.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

const std::array<FrmMobile::Caption, 20> FrmMobile::Captions = {{
    {"", "Мобильный тариф", "Mobile plan"},
    {"LblHomePerMB", "Цена мегабайта в домашней сети:", "Price of a megabyte at home:"},
    {"TxtHomePerMB", "не задана", "not set"},
    {"LblAllowanceMB", "Бесплатных мегабайт за расчетный период:",
     "Free megabytes per billing period:"},
    {"TxtAllowanceMB", "нет", "none"},
    {"LblRoamingPerHour", "Цена часа в роуминге:", "Price of an hour roaming:"},
    {"TxtRoamingPerHour", "не задана", "not set"},
    {"LblRoamingPerMB", "Цена мегабайта в роуминге:", "Price of a megabyte roaming:"},
    {"TxtRoamingPerMB", "не задана", "not set"},
    {"LblModemChoice", "Модем:", "Modem:"},
    {"LblUssd", "Код запроса баланса:", "Balance request code (USSD):"},
    {"TxtUssd", "нет", "none"},
    {"ChkUssdAfter", "Спрашивать баланс после каждого соединения",
     "Ask for the balance after each connection"},
    {"LblNote",
     "Тариф действует со следующего соединения. Бесплатные мегабайты расходуются "
     "только в домашней сети. Пока цены роуминга не заданы, в роуминге действуют "
     "домашние цены.",
     "The plan applies from the next connection. The free megabytes cover home data "
     "only. While no roaming price is set, the home prices apply when roaming."},
    {"CmdOK", "ОК", "OK"},
    {"CmdCancel", "Отмена", "Cancel"},
    // Texts of the window that no widget is named for.
    {"Automatic", "Автоматически", "Automatic"},
    // The most the field takes fills the place.
    {"InvalidMoney", "Нужна сумма от 0 до %1, например 1,50.",
     "An amount from 0 to %1 is needed, such as 1.50."},
    {"InvalidMegabytes", "Нужно целое число мегабайт от 0 до %1.",
     "A whole number of megabytes from 0 to %1 is needed."},
    // OK refused: the field's label, then what it needs.
    {"InvalidField", "%1 «%2»\n%3\nИсправьте поле или очистите его.",
     "%1 \"%2\"\n%3\nMend the field or clear it."},
}};

namespace {

enum class Kind { Money, Megabytes };

// The four fields of the plan's numbers, walked alike.
struct PlanField
{
    QLineEdit *FrmMobile::*field;
    std::optional<qint64> MobilePlan::*value;
    Kind kind;
};

const PlanField kFields[] = {
    {&FrmMobile::TxtHomePerMB, &MobilePlan::homePerMB, Kind::Money},
    {&FrmMobile::TxtAllowanceMB, &MobilePlan::allowanceMB, Kind::Megabytes},
    {&FrmMobile::TxtRoamingPerHour, &MobilePlan::roamingPerHour, Kind::Money},
    {&FrmMobile::TxtRoamingPerMB, &MobilePlan::roamingPerMB, Kind::Money},
};

// The row of one of the plan's fields; nothing for another widget.
const PlanField *rowOf(const FrmMobile &window, const QLineEdit *field)
{
    for (const PlanField &row : kFields) {
        if (window.*row.field == field)
            return &row;
    }
    return nullptr;
}

// What a field's text sets: nothing when it is empty; not usable for a
// text that is no such value, or one beyond its range.
Amounts::Reading read(const QString &text, Kind kind)
{
    return kind == Kind::Money ? Amounts::money(text, Amounts::kPrice) : Amounts::megabytes(text);
}

// The most a field takes, as the window's language writes numbers.
QString most(Kind kind, bool russian)
{
    const QLocale locale = russian ? QLocale(QLocale::Russian, QLocale::Russia)
                                   : QLocale(QLocale::English, QLocale::UnitedStates);
    if (kind == Kind::Megabytes)
        return locale.toString(Amounts::kMegabytes.most);
    return locale.toString(Amounts::kPrice.most / 100) + locale.decimalPoint()
           + Digits::twoDigits(Amounts::kPrice.most);
}

// A value as its field shows it: money as the warning threshold is shown
// ("1,50", the locale's separator), megabytes as a whole number.
QString shown(std::optional<qint64> value, Kind kind)
{
    if (!value)
        return QString();
    return kind == Kind::Money ? Money::moneyText(*value) : QString::number(*value);
}

// A DeviceIdentifier is forty hex digits; the first eight tell a user's
// modems apart.
QString shortIdentifier(const QString &deviceIdentifier)
{
    return deviceIdentifier.left(8);
}

QString modemEntry(const Modems::Modem &modem)
{
    const QString op = !modem.operatorName.isEmpty() ? modem.operatorName : modem.operatorCode;
    const QString id = shortIdentifier(modem.deviceIdentifier);
    return op.isEmpty() ? id : op + QStringLiteral(" — ") + id;
}

template <class T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

FrmMobile::FrmMobile(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmMobile"));
    new KeptInWorkArea(this);

    auto *grid = new QGridLayout;
    LblHomePerMB = named(new QLabel(this), "LblHomePerMB");
    TxtHomePerMB = named(new QLineEdit(this), "TxtHomePerMB");
    LblAllowanceMB = named(new QLabel(this), "LblAllowanceMB");
    TxtAllowanceMB = named(new QLineEdit(this), "TxtAllowanceMB");
    LblRoamingPerHour = named(new QLabel(this), "LblRoamingPerHour");
    TxtRoamingPerHour = named(new QLineEdit(this), "TxtRoamingPerHour");
    LblRoamingPerMB = named(new QLabel(this), "LblRoamingPerMB");
    TxtRoamingPerMB = named(new QLineEdit(this), "TxtRoamingPerMB");
    LblModemChoice = named(new QLabel(this), "LblModemChoice");
    CboModem = named(new QComboBox(this), "CboModem");
    CboModem->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    LblUssd = named(new QLabel(this), "LblUssd");
    TxtUssd = named(new QLineEdit(this), "TxtUssd");
    TxtUssd->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9*#+]{0,32}")), TxtUssd));
    ChkUssdAfter = named(new QCheckBox(this), "ChkUssdAfter");
    const std::pair<QLabel *, QWidget *> rows[] = {
        {LblHomePerMB, TxtHomePerMB},           {LblAllowanceMB, TxtAllowanceMB},
        {LblRoamingPerHour, TxtRoamingPerHour}, {LblRoamingPerMB, TxtRoamingPerMB},
        {LblModemChoice, CboModem},             {LblUssd, TxtUssd},
    };
    for (const auto &[label, field] : rows) {
        label->setBuddy(field);
        grid->addWidget(label, grid->rowCount(), 0);
        grid->addWidget(field, grid->rowCount() - 1, 1);
    }
    grid->addWidget(ChkUssdAfter, grid->rowCount(), 0, 1, 2);
    grid->setColumnStretch(0, 1);
    for (const PlanField &row : kFields) {
        QLineEdit *field = this->*row.field;
        field->setAlignment(Qt::AlignRight);
        connect(field, &QLineEdit::textChanged, this, [this, field] { markField(field); });
    }

    LblNote = named(new QLabel(this), "LblNote");
    LblNote->setWordWrap(true);

    CmdOK = named(new QPushButton(this), "CmdOK");
    CmdCancel = named(new QPushButton(this), "CmdCancel");
    CmdOK->setDefault(true);
    connect(CmdOK, &QPushButton::clicked, this, &FrmMobile::accept);
    connect(CmdCancel, &QPushButton::clicked, this, &FrmMobile::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CmdOK);
    buttons->addWidget(CmdCancel);

    auto *window = new QVBoxLayout(this);
    window->addLayout(grid);
    window->addWidget(LblNote);
    window->addStretch(1);
    window->addLayout(buttons);

    setLanguage(true);
    setPlan({});
}

QString FrmMobile::caption(const char *name) const
{
    return WindowCaptions::text(Captions, name, m_russian);
}

void FrmMobile::setLanguage(bool russian)
{
    m_russian = russian;
    WindowCaptions::show(this, Captions, russian);
    if (CboModem->count() > 0)
        CboModem->setItemText(0, caption("Automatic"));
    for (const PlanField &row : kFields)
        markField(this->*row.field);
}

void FrmMobile::setPlan(const MobilePlan &plan)
{
    m_plan = plan;
    for (const PlanField &row : kFields)
        (this->*row.field)->setText(shown(plan.*row.value, row.kind));
    TxtUssd->setText(plan.ussdCode);
    ChkUssdAfter->setChecked(plan.ussdAfterConnection);
    showModems(plan.modem);
}

void FrmMobile::setModems(const QList<Modems::Modem> &modems)
{
    m_modems = modems;
    showModems(CboModem->currentData().toString());
}

// The signal of a modem changes every few seconds, and its entry does not:
// the box is filled again only when its entries change, so an open list
// stays as the user sees it.
void FrmMobile::showModems(const QString &chosen)
{
    QList<std::pair<QString, QString>> entries; // text, identifier
    auto listed = [&entries](const QString &id) {
        return std::any_of(entries.cbegin(), entries.cend(),
                           [&id](const auto &entry) { return entry.second == id; });
    };
    for (const Modems::Modem &modem : m_modems) {
        // A modem without an identifier cannot be named in the settings.
        if (!modem.deviceIdentifier.isEmpty() && !listed(modem.deviceIdentifier))
            entries.append({modemEntry(modem), modem.deviceIdentifier});
    }
    for (const QString &id : {m_plan.modem, chosen}) {
        if (!id.isEmpty() && !listed(id))
            entries.append({shortIdentifier(id), id});
    }

    const QSignalBlocker blocker(CboModem);
    bool same = CboModem->count() == entries.size() + 1;
    for (qsizetype i = 0; same && i < entries.size(); ++i)
        same = CboModem->itemText(int(i) + 1) == entries.at(i).first
               && CboModem->itemData(int(i) + 1).toString() == entries.at(i).second;
    if (!same) {
        CboModem->clear();
        CboModem->addItem(caption("Automatic"), QString());
        for (const auto &[text, id] : entries) {
            CboModem->addItem(text, id);
            CboModem->setItemData(CboModem->count() - 1, id, Qt::ToolTipRole);
        }
    }
    CboModem->setCurrentIndex(std::max(0, CboModem->findData(chosen)));
}

bool FrmMobile::isInvalid(const QLineEdit *field) const
{
    const PlanField *row = rowOf(*this, field);
    return row && !read(field->text(), row->kind).usable();
}

// A text OK will not take is red, and its tool tip says what the field
// needs, while the user can still mend it.
void FrmMobile::markField(QLineEdit *field)
{
    const PlanField *row = rowOf(*this, field);
    if (!row || read(field->text(), row->kind).usable()) {
        field->setPalette(QPalette());
        field->setToolTip(QString());
        return;
    }
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, Qt::red);
    field->setPalette(palette);
    field->setToolTip(caption(row->kind == Kind::Money ? "InvalidMoney" : "InvalidMegabytes")
                          .arg(most(row->kind, m_russian)));
}

const QLabel *FrmMobile::labelOf(const QLineEdit *field) const
{
    for (const QLabel *label : findChildren<QLabel *>()) {
        if (label->buddy() == field)
            return label;
    }
    return nullptr;
}

MobilePlan FrmMobile::edited() const
{
    MobilePlan plan = m_plan;
    for (const PlanField &row : kFields) {
        const Amounts::Reading reading = read((this->*row.field)->text(), row.kind);
        if (reading.usable())
            plan.*row.value = reading.taken();
    }
    plan.modem = CboModem->currentData().toString();
    plan.ussdCode = Settings::ussdCode(TxtUssd->text());
    plan.ussdAfterConnection = ChkUssdAfter->isChecked();
    return plan;
}

void FrmMobile::accept()
{
    if (!refuseInvalid())
        takePlan();
}

// OK takes no plan while a field holds what it cannot take: it says which
// field and what it needs, and gives that field the focus to mend it.
bool FrmMobile::refuseInvalid()
{
    for (const PlanField &row : kFields) {
        QLineEdit *field = this->*row.field;
        if (!isInvalid(field))
            continue;
        const QLabel *label = labelOf(field);
        QString name = label ? label->text() : QString();
        name.remove(u'&');
        if (name.endsWith(u':'))
            name.chop(1);
        MessageBox::warning(this, windowTitle(),
                            caption("InvalidField").arg(name, field->text(), field->toolTip()));
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
        return true;
    }
    return false;
}

void FrmMobile::takePlan()
{
    const MobilePlan plan = edited();
    const bool changed = plan != m_plan;
    // The fields show what was taken: the program's form of each amount, and
    // a field it did not take back at its value.
    setPlan(plan);
    QDialog::accept();
    if (changed)
        emit planEdited(plan);
}

void FrmMobile::reject()
{
    setPlan(m_plan);
    QDialog::reject();
}
