#include "options/FrmOptions.h"

#include "options/CommonDialog.h"
#include "options/LanguageTable.h"
#include "options/NumericField.h"
#include "options/RunProgram.h"
#include "options/WrapLabel.h"
#include "platform/EnterOnButton.h"
#include "platform/FileDialog.h"
#include "platform/Fonts.h"
#include "platform/InterfaceLanguage.h"
#include "platform/KeptInWorkArea.h"
#include "platform/Twips.h"
#include "settings/StoredValues.h"
#include "values/AlternativeControls.h"
#include "values/Digits.h"
#include "values/NumericRules.h"
#include "values/TariffLine.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

QRect twips(int left, int top, int width, int height)
{
    return QRect(Twips::toPixels(left), Twips::toPixels(top), Twips::toPixels(width),
                 Twips::toPixels(height));
}

// A widget under its own name, placed in twips, with its caption from the
// language table unless it has one of its own. Inside a frame it takes the
// normal font, not the frame caption's bold one.
template <class T>
T *make(QWidget *parent, const char *name, const QRect &place, QString caption = {})
{
    if (caption.isEmpty())
        caption = LanguageTable::createdText(name);
    auto *widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(place);
    if (qobject_cast<QGroupBox *>(parent))
        widget->setFont(Fonts::sans(8.25));
    if constexpr (requires { widget->setTitle(caption); })
        widget->setTitle(caption);
    else if constexpr (requires { widget->setText(caption); })
        widget->setText(caption);
    return widget;
}

QGroupBox *frame(QWidget *parent, const char *name, const QRect &place, QString caption = {})
{
    auto *box = make<QGroupBox>(parent, name, place, caption);
    box->setFont(Fonts::sans(8.25, true));
    return box;
}

// A tick box or option button: at least as high as its indicator, centred on
// its given place, since the given height fits a smaller indicator.
template <class T>
T *tickBox(QWidget *parent, const char *name, const QRect &place, QString caption = {})
{
    auto *box = make<T>(parent, name, place, caption);
    const int height = std::max(place.height(), box->sizeHint().height());
    box->setGeometry(place.x(), place.center().y() - (height - 1) / 2, place.width(), height);
    return box;
}

QPushButton *button(QWidget *parent, const char *name, const QRect &place, QString caption = {})
{
    auto *b = make<QPushButton>(parent, name, place, caption);
    // Enter in a field must not press a button: the dialog has no default one.
    b->setAutoDefault(false);
    return b;
}

// A line: a strip of one colour.
QFrame *line(QWidget *parent, const char *name, const QRect &place, const QColor &color)
{
    auto *l = make<QFrame>(parent, name, place);
    l->setAutoFillBackground(true);
    QPalette palette = l->palette();
    palette.setColor(QPalette::Window, color);
    l->setPalette(palette);
    return l;
}

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// The nine numeric fields, in the order the dialog's creation sets their
// scroll bars from their texts. Places in twips: left, top, width, height.
struct FieldRow
{
    QLineEdit *FrmOptions::*text;
    QScrollBar *FrmOptions::*scroll;
    const char *textName;
    const char *scrollName;
    const NumericRules::Rule &rule;
    const char *initialText;
    bool inTariffFrame;
    int textPlace[4];
    int scrollPlace[4];
};

const FieldRow kFieldRows[9] = {
    {&FrmOptions::TxtKor, &FrmOptions::HSBkor, "TxtKor", "HSBkor", NumericRules::Correction,
     "5", false, {5520, 4110, 420, 240}, {5520, 4380, 450, 150}},
    {&FrmOptions::TxtT1h, &FrmOptions::hsbT1h, "TxtT1h", "hsbT1h", NumericRules::Hour, "20",
     true, {270, 360, 285, 285}, {270, 675, 285, 150}},
    {&FrmOptions::TxtT1m, &FrmOptions::hsbT1m, "TxtT1m", "hsbT1m", NumericRules::Minute, "0",
     true, {540, 360, 285, 285}, {540, 675, 285, 150}},
    {&FrmOptions::TxtT2h, &FrmOptions::hsbT2h, "TxtT2h", "hsbT2h", NumericRules::Hour, "8",
     true, {1080, 360, 285, 285}, {1080, 675, 285, 150}},
    {&FrmOptions::TxtT2m, &FrmOptions::hsbT2m, "TxtT2m", "hsbT2m", NumericRules::Minute, "0",
     true, {1350, 360, 285, 285}, {1350, 675, 285, 150}},
    {&FrmOptions::TxtTarRub, &FrmOptions::hsbTarRub, "TxtTarRub", "hsbTarRub",
     NumericRules::TariffRoubles, TariffLine::kRoublesAtCreation, true, {1845, 360, 420, 285}, {1845, 675, 420, 150}},
    {&FrmOptions::TxtTarKop, &FrmOptions::hsbTarKop, "TxtTarKop", "hsbTarKop",
     NumericRules::TariffKopecks, TariffLine::kKopecksAtCreation, true, {2385, 360, 285, 285}, {2385, 675, 285, 150}},
    {&FrmOptions::TxtOstK, &FrmOptions::hsbOstK, "TxtOstK", "hsbOstK",
     NumericRules::BalanceKopecks, "00", true, {2400, 1740, 285, 285}, {2400, 2070, 285, 150}},
    {&FrmOptions::TxtOstR, &FrmOptions::hsbOstR, "TxtOstR", "hsbOstR",
     NumericRules::BalanceRoubles, "100", true, {1800, 1740, 465, 285}, {1800, 2070, 465, 150}},
};

} // namespace

FrmOptions::FrmOptions(ProcessStarter &starter, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
    , m_starter(&starter)
{
    setObjectName(QStringLiteral("FrmOptions"));
    new KeptInWorkArea(this);
    setWindowTitle(LanguageTable::createdText(""));
    setFont(Fonts::sans(8.25));
    setFixedSize(Twips::toPixels(6750), Twips::toPixels(6060));
    // Frame captions sit on the frame's line, so that the widgets placed just
    // under a caption lie inside the frame.
    setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid palette(mid); margin-top: %1px; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
        " left: %2px; padding: 0px 2px; }")
                      .arg(Twips::toPixels(105))
                      .arg(Twips::toPixels(90)));
    CommonDialog1 = new CommonDialog(this);
    CommonDialog1->setObjectName(QStringLiteral("CommonDialog1"));

    // Creation order is stacking order: what lies on a frame comes after it.
    buildSlots();
    buildLanguage();
    buildAltControls();
    buildTariffs();
    buildCorrectionAndShow();
    buildNumericFields();

    ChkMoney = tickBox<QCheckBox>(this, "ChkMoney", twips(3150, 4830, 2805, 285));
    ChkOstat = tickBox<QCheckBox>(this, "ChkOstat", twips(3150, 5070, 2790, 285));
    ChkTsys = tickBox<QCheckBox>(this, "ChkTsys", twips(3150, 5340, 1965, 255));
    for (QCheckBox *box : {ChkMoney, ChkOstat, ChkTsys}) {
        box->setChecked(true);
        // A greyed box comes only from the file: the user's first click
        // leaves the grey for good, and clicks then tick and untick.
        connect(box, &QCheckBox::clicked, box, [box] { box->setTristate(false); });
    }

    Label4 = make<QLabel>(this, "Label4", twips(45, 5700, 6645, 375),
                          QStringLiteral("Kalvine 1.01"));
    Label4->setAlignment(Qt::AlignCenter);
    Label4->setFont(Fonts::serif(15.75, true, true));
    setTextColor(Label4, palette().color(QPalette::Highlight));
    CmdOK = button(this, "CmdOK", twips(90, 5730, 1575, 330), QStringLiteral("OK"));
    CmdCancel = button(this, "CmdCancel", twips(5070, 5730, 1575, 330));
    connect(CmdOK, &QPushButton::clicked, this, &FrmOptions::CmdOK_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &FrmOptions::CmdCancel_Click);

    fitCaptions();
    setReadingOrder();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    for (NumericField *field : Fields)
        field->syncScrollToText();

    connect(qApp, &QGuiApplication::focusWindowChanged, this, &FrmOptions::focusWindowChanged);
}

// Tab goes through the fields as they are read: the program slots row by
// row, the left column's frames, then the right column's from the top; in
// the tariff frame the period and the price, the list with its buttons,
// then the balance's roubles before its kopecks. A field's scroll bar,
// where Tab reaches it, follows its field.
void FrmOptions::setReadingOrder()
{
    QList<QWidget *> order;
    for (int i = 0; i < 3; ++i)
        order << TxtFile[i] << CmdF1[i] << CmdB1[i] << ChkFil[i];
    order << OptRu << OptEn << ChkMnu << ChkKey;
    for (auto [text, scroll] : {std::pair{TxtT1h, hsbT1h}, {TxtT1m, hsbT1m}, {TxtT2h, hsbT2h},
                                {TxtT2m, hsbT2m}, {TxtTarRub, hsbTarRub}, {TxtTarKop, hsbTarKop}})
        order << text << scroll;
    order << LstSpis << CmdAdd << CmdDel << TxtOstR << hsbOstR << TxtOstK << hsbOstK << TxtKor
          << HSBkor << ChkMoney << ChkOstat << ChkTsys << CmdOK << CmdCancel;
    // Qt keeps no order for a widget Tab never reaches.
    order.removeIf([](const QWidget *w) { return !(w->focusPolicy() & Qt::TabFocus); });
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

void FrmOptions::buildSlots()
{
    Frame2 = frame(this, "Frame2", twips(30, 0, 6675, 1560));
    Label14 = make<QLabel>(Frame2, "Label14", twips(1215, 210, 0, 0));
    Label15 = make<QLabel>(Frame2, "Label15", twips(6210, 210, 0, 0));
    static constexpr int kTextTop[3] = {420, 765, 1125};
    static constexpr int kButtonTop[3] = {420, 780, 1140};
    static constexpr int kTickTop[3] = {480, 810, 1170};
    for (int i = 0; i < 3; ++i) {
        TxtFile[i] = make<QLineEdit>(Frame2, "TxtFile", twips(90, kTextTop[i], 4065, 330));
        CmdF1[i] = button(Frame2, "CmdF1", twips(4185, kButtonTop[i], 1005, 330));
        CmdB1[i] = button(Frame2, "CmdB1", twips(5220, kButtonTop[i], 1005, 330));
        ChkFil[i] = tickBox<QCheckBox>(Frame2, "ChkFil", twips(6300, kTickTop[i], 255, 255));
        connect(CmdF1[i], &QPushButton::clicked, this, [this, i] { CmdF1_Click(i); });
        connect(CmdB1[i], &QPushButton::clicked, this, [this, i] { CmdB1_Click(i); });
    }
}

void FrmOptions::buildLanguage()
{
    Frame3 = frame(this, "Frame3", twips(30, 1560, 2970, 795), QStringLiteral("Language (Язык)"));
    OptRu = tickBox<QRadioButton>(Frame3, "OptRu", twips(60, 240, 2475, 195),
                                  QStringLiteral("Russian  (Русский)"));
    OptEn = tickBox<QRadioButton>(Frame3, "OptEn", twips(60, 450, 2355, 195),
                                  QStringLiteral("English   (Английский)"));
    OptRu->setChecked(true);
}

void FrmOptions::buildAltControls()
{
    Frame4 = frame(this, "Frame4", twips(60, 2370, 2970, 3285));
    LblMnu = make<WrapLabel>(
        Frame4, "LblMnu", twips(120, 240, 2775, 1365));
    ChkMnu = tickBox<QCheckBox>(Frame4, "ChkMnu", twips(90, 1620, 1215, 255));
    // An etched separator: a dark line with a light one under it.
    Line4 = line(Frame4, "Line4", QRect(Twips::toPixels(30), Twips::toPixels(1890),
                                        Twips::toPixels(2910), 1),
                 palette().color(QPalette::ButtonText));
    Line5 = line(Frame4, "Line5", QRect(0, Twips::toPixels(1920), Twips::toPixels(2910), 1),
                 palette().color(QPalette::Light));
    LblKey = make<WrapLabel>(
        Frame4, "LblKey", twips(90, 1980, 2775, 1035));
    ChkKey = tickBox<QCheckBox>(Frame4, "ChkKey", twips(90, 2820, 1155, 195));
    ChkMnu->setChecked(true);
    ChkKey->setChecked(true);
}

void FrmOptions::buildTariffs()
{
    FramTar = frame(this, "FramTar", twips(3090, 1560, 3615, 2325));
    Label3 = make<QLabel>(FramTar, "Label3", twips(405, 180, 0, 0));
    Label8 = make<QLabel>(FramTar, "Label8", twips(630, 180, 0, 0));
    Label7 = make<QLabel>(FramTar, "Label7", twips(1170, 180, 0, 0));
    Label9 = make<QLabel>(FramTar, "Label9", twips(1440, 180, 0, 0));
    Label10 = make<QLabel>(FramTar, "Label10", twips(1755, 180, 0, 0));
    Label13 = make<QLabel>(FramTar, "Label13", twips(270, 1800, 0, 0));
    auto *dash = make<QLabel>(FramTar, "LblDash", twips(930, 405, 120, 195), QStringLiteral("-"));
    dash->setFont(Fonts::sans(8.25, true));
    auto *priceComma = make<QLabel>(FramTar, "LblPriceComma", twips(2295, 450, 90, 225),
                                    QStringLiteral(","));
    priceComma->setFont(Fonts::serif(9.75, true));
    auto *balanceComma = make<QLabel>(FramTar, "LblBalanceComma", twips(2310, 1830, 90, 195),
                                      QStringLiteral(","));
    balanceComma->setFont(Fonts::sans(8.25, true));

    // Thick lines show the way of a tariff: from the price fields to Ins, from
    // Ins into the list, and out of the list through Del.
    const QColor flow = palette().color(QPalette::Dark);
    line(FramTar, "LineToIns1", twips(2670, 480, 480, 30), flow);
    line(FramTar, "LineToIns2", twips(3120, 480, 30, 420), flow);
    line(FramTar, "LineIntoList", twips(2760, 1035, 120, 30), flow);
    auto *arrowIn =
        make<QLabel>(FramTar, "LblArrowIn", twips(2685, 945, 0, 0), QStringLiteral("<"));
    arrowIn->setFont(Fonts::sans(8.25, true));
    arrowIn->adjustSize();
    line(FramTar, "LineOutOfList", twips(2670, 1485, 780, 30), flow);
    auto *arrowOut =
        make<QLabel>(FramTar, "LblArrowOut", twips(3420, 1395, 0, 0), QStringLiteral(">"));
    arrowOut->setFont(Fonts::sans(8.25, true));
    arrowOut->adjustSize();

    LstSpis = make<QListWidget>(FramTar, "LstSpis", twips(270, 900, 2400, 735));
    LstSpis->setSortingEnabled(false);
    LstSpis->setSelectionMode(QAbstractItemView::SingleSelection);
    QPalette listPalette = LstSpis->palette();
    listPalette.setColor(QPalette::Base, listPalette.color(QPalette::Midlight));
    LstSpis->setPalette(listPalette);
    connect(LstSpis->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight,
                   const QList<int> &roles) {
                if (m_inItemCheck || !roles.contains(Qt::CheckStateRole))
                    return;
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                    LstSpis_ItemCheck(row);
            });

    CmdAdd = button(FramTar, "CmdAdd", twips(2880, 900, 465, 300), QStringLiteral("Ins"));
    CmdDel = button(FramTar, "CmdDel", twips(2880, 1350, 465, 300), QStringLiteral("Del"));
    CmdAdd->setFont(Fonts::serif(8.25));
    CmdDel->setFont(Fonts::serif(8.25));
    connect(CmdAdd, &QPushButton::clicked, this, &FrmOptions::CmdAdd_Click);
    connect(CmdDel, &QPushButton::clicked, this, &FrmOptions::CmdDel_Click);
}

void FrmOptions::buildCorrectionAndShow()
{
    Frame1 = frame(this, "Frame1", twips(3090, 3870, 3615, 705));
    Label2 = make<QLabel>(Frame1, "Label2", twips(180, 270, 0, 0));
    Label1 = make<QLabel>(Frame1, "Label1", twips(2910, 270, 0, 0));
    FrmShow = frame(this, "FrmShow", twips(3090, 4650, 3600, 1005));
}

void FrmOptions::buildNumericFields()
{
    for (int i = 0; i < 9; ++i) {
        const FieldRow &row = kFieldRows[i];
        QWidget *parent = row.inTariffFrame ? static_cast<QWidget *>(FramTar) : this;
        const int *t = row.textPlace;
        const int *s = row.scrollPlace;
        QLineEdit *text = make<QLineEdit>(parent, row.textName, twips(t[0], t[1], t[2], t[3]));
        text->setText(QString::fromUtf8(row.initialText));
        QScrollBar *scroll = make<QScrollBar>(parent, row.scrollName,
                                              twips(s[0], s[1], s[2], s[3]));
        this->*row.text = text;
        this->*row.scroll = scroll;
        Fields[i] = new NumericField(text, scroll, row.rule, this);
    }
}

void FrmOptions::Ru()
{
    applyLanguage(true);
}

void FrmOptions::En()
{
    applyLanguage(false);
}

void FrmOptions::applyLanguage(bool russian)
{
    LanguageTable::apply(this, LanguageTable::Window::Options, russian);
    m_russian = russian;
    fitCaptions();
    emit languageApplied(russian);
}

// Labels without a size of their own take the size of their text, and a tick box
// whose caption is wider than its place grows to the right. The correction
// formula and the balance label end before the field that follows them, so a
// wider font moves them left rather than under the field.
void FrmOptions::fitCaptions()
{
    for (QAbstractButton *box : std::initializer_list<QAbstractButton *>{
             OptRu, OptEn, ChkMnu, ChkKey, ChkMoney, ChkOstat, ChkTsys}) {
        if (box->sizeHint().width() > box->width())
            box->resize(box->sizeHint().width(), box->height());
    }
    for (QLabel *label : {Label14, Label15, Label3, Label8, Label7, Label9, Label10, Label13,
                          Label2, Label1})
        label->adjustSize();
    const auto endBefore = [](QLabel *label, int right) {
        const int gap = Twips::toPixels(30);
        if (label->geometry().right() + gap >= right)
            label->move(std::max(gap, right - gap - label->width()), label->y());
    };
    endBefore(Label2, TxtKor->x() - Frame1->x());
    endBefore(Label13, TxtOstR->x());
}

QString FrmOptions::QtFilter(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // The description may show its patterns already; Qt reads them from
        // the brackets at the end, so they are written there once, its way.
        QString description = parts.at(i).trimmed();
        if (description.endsWith(u')')) {
            const qsizetype open = description.lastIndexOf(u'(');
            if (open >= 0)
                description = description.left(open).trimmed();
        }
        const QString patterns = parts.at(i + 1).split(u';', Qt::SkipEmptyParts).join(u' ');
        entries.append(description.isEmpty() ? patterns
                                             : description + QStringLiteral(" (") + patterns
                                                   + u')');
    }
    return entries.join(QStringLiteral(";;"));
}

void FrmOptions::setProcessStarter(ProcessStarter &starter)
{
    m_starter = &starter;
}

void FrmOptions::CmdF1_Click(int index)
{
    RunProgram(TxtFile[index]->text(), *m_starter, this);
    CmdCancel_Click();
}

void FrmOptions::CmdB1_Click(int index)
{
    // Linux programs seldom have an extension: the dialog opens on the files
    // that may be run, and offers the language's filter and every file too.
    static constexpr Bilingual kRunnable{"Исполняемые файлы (*)", "Executable files (*)"};
    static constexpr Bilingual kAllFiles{"Все файлы (*)", "All files (*)"};
    const QString runnable = kRunnable.text(m_russian);
    QString filter = QtFilter(CommonDialog1->Filter);
    if (!filter.isEmpty())
        filter += QStringLiteral(";;");
    filter += runnable + QStringLiteral(";;") + kAllFiles.text(m_russian);
    const QString chosen = FileDialog::getOpenFileName(this, filter, runnable);
    if (chosen.isEmpty())
        return;
    CommonDialog1->FileName = chosen;
    TxtFile[index]->setText(chosen);
}

qint16 FrmOptions::TariffCount() const
{
    return qint16(LstSpis->count());
}

QString FrmOptions::BuildTariffLine() const
{
    const auto value = [](const QLineEdit *field) {
        return int(Digits::leadingNumber(field->text()));
    };
    return TariffLine::build(value(TxtT1h), value(TxtT1m), value(TxtT2h), value(TxtT2m),
                             value(TxtTarRub), value(TxtTarKop));
}

void FrmOptions::ParseTariffLine(const QString &line)
{
    const std::array<QString, 6> parts = TariffLine::parts(line);
    const std::array<QLineEdit *, 6> fields = {TxtT1h, TxtT1m,    TxtT2h,
                                               TxtT2m, TxtTarRub, TxtTarKop};
    for (int i = 0; i < 6; ++i) {
        // A hand-edited line may hold letters: only digits reach the field.
        const NumericRules::Rule &rule = fieldOf(fields[i])->rule();
        fields[i]->setText(NumericRules::textRewrite(rule, parts[i]).value_or(parts[i]));
    }
}

NumericField *FrmOptions::fieldOf(const QLineEdit *text) const
{
    for (NumericField *field : Fields) {
        if (field->text() == text)
            return field;
    }
    Q_UNREACHABLE();
}

void FrmOptions::FindTickedTariff()
{
    for (int i = 0; i < LstSpis->count(); ++i) {
        if (LstSpis->item(i)->checkState() == Qt::Checked)
            CurrentTariffLine = LstSpis->item(i)->text();
    }
}

void FrmOptions::AddTariffLine(const QString &text)
{
    // Made whole before it joins the list, so that setting its tick box raises
    // no tick event.
    auto *item = new QListWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    LstSpis->addItem(item);
}

void FrmOptions::LstSpis_ItemCheck(int index)
{
    if (index < 0 || index >= LstSpis->count())
        return;
    if (TickFromFile == 1) {
        TickFromFile = 0;
    } else {
        const QScopedValueRollback<bool> quiet(m_inItemCheck, true);
        for (int i = 0; i < LstSpis->count(); ++i)
            LstSpis->item(i)->setCheckState(Qt::Unchecked);
        LstSpis->item(index)->setCheckState(Qt::Checked);
    }
    CurrentTariffLine = LstSpis->item(index)->text();
    ParseTariffLine(CurrentTariffLine);
}

void FrmOptions::CmdAdd_Click()
{
    CurrentTariffLine = BuildTariffLine();
    for (int i = 0; i < LstSpis->count(); ++i) {
        if (LstSpis->item(i)->text() == CurrentTariffLine)
            return;
    }
    AddTariffLine(CurrentTariffLine);
}

void FrmOptions::CmdDel_Click()
{
    const QList<QListWidgetItem *> highlighted = LstSpis->selectedItems();
    if (highlighted.isEmpty())
        return;
    CurrentTariffLine = highlighted.first()->text();
    delete LstSpis->takeItem(LstSpis->row(highlighted.first()));
    // The list picks a neighbour as its current line; Del must not, so that a
    // second press removes nothing until the user highlights a line again.
    LstSpis->clearSelection();
    LstSpis->setCurrentRow(-1);
}

void FrmOptions::ApplyAltMode()
{
    const Qt::CheckState mnu = ChkMnu->checkState();
    const Qt::CheckState key = ChkKey->checkState();
    if (mnu == Qt::PartiallyChecked || key == Qt::PartiallyChecked)
        return;
    AltMode = AlternativeControls::of(mnu == Qt::Checked, key == Qt::Checked);
}

int FrmOptions::Only_Number(int KeyAscii)
{
    return NumericRules::Only_Number(KeyAscii);
}

int FrmOptions::CheckValue(const QCheckBox *box)
{
    switch (box->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

void FrmOptions::SetCheckValue(QCheckBox *box, int value)
{
    box->setTristate(value == 2);
    box->setCheckState(value == 1   ? Qt::Checked
                       : value == 2 ? Qt::PartiallyChecked
                                    : Qt::Unchecked);
}

void FrmOptions::showTariffsAndSlots(const StoredSettings &settings)
{
    LstSpis->clear();
    for (const TariffEntry &tariff : settings.tariffs) {
        // Ticking the line raises the list's tick event, which finds this at 1
        // and then leaves the lines ticked before standing.
        TickFromFile = tariff.ticked ? 1 : 0;
        AddTariffLine(tariff.line);
        if (tariff.ticked)
            LstSpis->item(LstSpis->count() - 1)->setCheckState(Qt::Checked);
    }
    for (size_t i = 0; i < settings.programs.size(); ++i) {
        TxtFile[i]->setText(settings.programs[i].path);
        ChkFil[i]->setChecked(settings.programs[i].autoStart);
    }
    m_shown.tariffs = settings.tariffs;
    m_shown.programs = settings.programs;
}

void FrmOptions::showSettings(const StoredSettings &settings)
{
    m_shown = settings;
    showTariffsAndSlots(settings);
    showBalance(settings.balance);
    SetCheckValue(ChkMoney, settings.showMoney);
    SetCheckValue(ChkOstat, settings.showOstat);
    SetCheckValue(ChkTsys, settings.showTsys);
    TxtKor->setText(QString::number(settings.correction));
    Language = InterfaceLanguage::of(InterfaceLanguage::russian(settings.language));
    (Language == InterfaceLanguage::kRussian ? OptRu : OptEn)->setChecked(true);
    AltMode = settings.altMode;
    ChkMnu->setChecked(AlternativeControls::doubleClicks(AltMode));
    ChkKey->setChecked(AlternativeControls::hotKeys(AltMode));
}

void FrmOptions::showBalance(qint64 balance)
{
    const Settings::BalanceKeys keys = Settings::splitBalance(balance);
    TxtOstR->setText(keys.roubles);
    TxtOstK->setText(keys.kopecks);
    m_shown.balance = Settings::joinBalance(TxtOstR->text(), TxtOstK->text());
}

bool FrmOptions::balanceEdited() const
{
    return Settings::joinBalance(TxtOstR->text(), TxtOstK->text()) != m_shown.balance;
}

StoredSettings FrmOptions::edited() const
{
    StoredSettings s = m_shown;
    s.balance = Settings::joinBalance(TxtOstR->text(), TxtOstK->text());
    s.tariffs.clear();
    for (int i = 0; i < LstSpis->count(); ++i)
        s.tariffs.append({LstSpis->item(i)->text(), LstSpis->item(i)->checkState() == Qt::Checked});
    s.correction = qint16(Digits::leadingNumber(TxtKor->text()));
    s.showMoney = CheckValue(ChkMoney);
    s.showOstat = CheckValue(ChkOstat);
    s.showTsys = CheckValue(ChkTsys);
    s.language = Language;
    s.altMode = AltMode;
    for (size_t i = 0; i < s.programs.size(); ++i)
        s.programs[i] = {TxtFile[i]->text(), ChkFil[i]->isChecked()};
    return s;
}

void FrmOptions::Form_Activate()
{
    emit activated();
    if (InterfaceLanguage::russian(Language)) {
        OptRu->setChecked(true);
        Ru();
    } else {
        OptEn->setChecked(true);
        En();
    }
    // A value the two boxes cannot show leaves them as they are.
    if (AltMode >= 0 && AltMode <= 3) {
        ChkMnu->setChecked(AlternativeControls::doubleClicks(AltMode));
        ChkKey->setChecked(AlternativeControls::hotKeys(AltMode));
    }
}

void FrmOptions::Form_Deactivate()
{
    FindTickedTariff();
    ParseTariffLine(CurrentTariffLine);
}

void FrmOptions::CmdOK_Click()
{
    emit pokaz(edited());
    if (OptRu->isChecked()) {
        Ru();
        Language = InterfaceLanguage::kRussian;
    } else {
        En();
        Language = InterfaceLanguage::kEnglish;
    }
    ApplyAltMode();
    SaveStatus = 0;
    if (m_commit) {
        const Settings::SaveOutcome outcome = m_commit(edited());
        if (outcome == Settings::SaveOutcome::EmptyList || outcome == Settings::SaveOutcome::NoTick)
            SaveStatus = 6;
    }
    if (SaveStatus != 0)
        return;
    hide();
    emit closed();
}

void FrmOptions::CmdCancel_Click()
{
    // The reload only ticks the "Auto" boxes it finds ticked in the file.
    for (QCheckBox *box : ChkFil)
        box->setChecked(false);
    emit loadSettings(edited());
    hide();
    emit closed();
}

void FrmOptions::reject()
{
    CmdCancel_Click();
}

// Enter in a field presses no button, but Enter on a focused button presses
// that button.
void FrmOptions::keyPressEvent(QKeyEvent *event)
{
    if (!EnterOnButton::press(this, event))
        QDialog::keyPressEvent(event);
}

void FrmOptions::closeEvent(QCloseEvent *event)
{
    // Closing hides: the dialog holds the settings for the whole run.
    CmdCancel_Click();
    event->ignore();
}

void FrmOptions::hideEvent(QHideEvent *event)
{
    if (m_active) {
        m_active = false;
        Form_Deactivate();
    }
    QDialog::hideEvent(event);
}

// Activation concerns the program's own windows: switching to another program
// and back changes nothing, a message box or file dialog opened over this
// dialog belongs to it, and the strip (or any other window of ours) taking
// the focus deactivates it.
void FrmOptions::focusWindowChanged(QWindow *window)
{
    if (!window || !isVisible())
        return;
    if (window->type() == Qt::Popup || window->type() == Qt::ToolTip)
        return;
    if (ownsWindow(window)) {
        if (!m_active) {
            m_active = true;
            Form_Activate();
        }
    } else if (m_active) {
        m_active = false;
        Form_Deactivate();
    }
}

bool FrmOptions::ownsWindow(const QWindow *window) const
{
    for (const QWindow *w = window; w; w = w->transientParent()) {
        if (w == windowHandle())
            return true;
    }
    return false;
}
