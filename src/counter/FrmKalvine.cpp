#include "counter/FrmKalvine.h"

#include "counter/ActivityLog.h"
#include "counter/Layouts.h"
#include "counter/Money.h"
#include "counter/TimeCount.h"
#include "options/FrmOptions.h"
#include "platform/Fonts.h"
#include "platform/LinuxConnectionProbe.h"
#include "platform/SystemClock.h"
#include "platform/Twips.h"
#include "settings/AppDir.h"
#include "settings/SettingsFile.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace {

QLabel *counterLabel(QWidget *strip, const char *name, int left, bool bold)
{
    auto *label = new QLabel(strip);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(Twips::toPixels(left), 0, Twips::toPixels(1245), Twips::toPixels(250));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setLineWidth(1);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(Fonts::sans(8.25, bold));
    label->setAutoFillBackground(true);
    FrmKalvine::SetBackColor(label, FrmKalvine::CounterBackColor());
    return label;
}

QAction *menuEntry(QMenu *menu, const char *name, const QString &caption)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    return action;
}

ConnectionProbe *systemProbe()
{
    static LinuxConnectionProbe probe;
    return &probe;
}

const Clock *systemClock()
{
    static SystemClock clock;
    return &clock;
}

// An invisible button below the strip's visible area, there only to catch
// its key while the strip has the focus.
QPushButton *keyButton(QWidget *strip, const char *name, int left, int width, int height)
{
    auto *button = new QPushButton(strip);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(Twips::toPixels(left), Twips::toPixels(600), Twips::toPixels(width),
                        Twips::toPixels(height));
    return button;
}

} // namespace

FrmKalvine::FrmKalvine(QWidget *parent)
    : FrmKalvine(Platform(), parent)
{
}

FrmKalvine::FrmKalvine(Platform platform, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_probe(platform.probe ? platform.probe : systemProbe())
    , m_clock(platform.clock ? platform.clock : systemClock())
    , m_time(*m_clock)
{
    setObjectName(QStringLiteral("FrmKalvine"));
    setFont(Fonts::sans(8.25));
    setFixedSize(Twips::toPixels(4965), Twips::toPixels(255));
    move(Twips::toPixels(5880), Twips::toPixels(15));

    LblTime = counterLabel(this, "LblTime", 0, true);
    QPalette blueText = LblTime->palette();
    blueText.setColor(QPalette::WindowText, QColor(0, 0, 255));
    LblTime->setPalette(blueText);
    LblMoney = counterLabel(this, "LblMoney", 1245, true);
    LblMoney->setToolTip(QStringLiteral("Счетчик денежных затрат"));
    LblOstat = counterLabel(this, "LblOstat", 2490, true);
    LblOstat->setToolTip(QStringLiteral("Счетчик денежного остатка"));
    LblTsys = counterLabel(this, "LblTsys", 3735, false);
    LblTsys->setToolTip(QStringLiteral("Системное время"));

    mnuMenu = new QMenu(this);
    mnuMenu->setObjectName(QStringLiteral("mnuMenu"));
    mnuOptions = menuEntry(mnuMenu, "mnuOptions", QStringLiteral("&Опции"));
    mnuOtkl = menuEntry(mnuMenu, "mnuOtkl", QStringLiteral("О&тключиться"));
    QMenu *help = mnuMenu->addMenu(QStringLiteral("&Помощь"));
    mnuHelp = help->menuAction();
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuIndex = menuEntry(help, "mnuIndex", QStringLiteral("Справка"));
    mnuAbout = menuEntry(help, "mnuAbout", QStringLiteral("О программе"));
    mnuSep1 = mnuMenu->addSeparator();
    mnuSep1->setObjectName(QStringLiteral("mnuSep1"));
    mnuExit = menuEntry(mnuMenu, "mnuExit", QStringLiteral("&Выход         Esc"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(40);
    Timer2->start();

    // A plain window has no default or cancel button: shortcuts stand in.
    CmdEnter = keyButton(this, "CmdEnter", 2220, 465, 225);
    CmdEnter->setShortcut(Qt::Key_Return);
    connect(CmdEnter, &QPushButton::clicked, this, &FrmKalvine::mnuOptions_Click);
    CmdExit = keyButton(this, "CmdExit", 1590, 510, 210);
    CmdExit->setShortcut(Qt::Key_Escape);
    connect(CmdExit, &QPushButton::clicked, this, &FrmKalvine::mnuExit_Click);
    // The keypad's Enter too.
    auto *enter = new QAction(this);
    enter->setShortcut(Qt::Key_Enter);
    connect(enter, &QAction::triggered, this, &FrmKalvine::mnuOptions_Click);
    addAction(enter);

    connect(mnuOptions, &QAction::triggered, this, &FrmKalvine::mnuOptions_Click);
    connect(mnuExit, &QAction::triggered, this, &FrmKalvine::mnuExit_Click);
    connect(Timer1, &QTimer::timeout, this, &FrmKalvine::Timer1_Timer);

    Options = new FrmOptions(this);
    Options->hooks.Pokaz = [this] { Pokaz(); };
    Options->hooks.LoadSettings = [this] { Settings::LoadSettings(*this); };
    Options->hooks.SaveSettings = [this] { Settings::SaveSettings(*this); };
}

FrmKalvine::~FrmKalvine() = default;

void FrmKalvine::Form_Load(const QString &appDir)
{
    AppDir = appDir;
    m_log = std::make_unique<ActivityLog>(Settings::logPath(AppDir), *m_clock);
    m_log->load();
    OnLine = 0;
    m_time.reset();
    // Topmost comes with the window's flags.
    Settings::LoadSettings(*this);
    // The programs of ticked slots start here once the launcher exists.
    if (Options->Language == 1)
        Options->Ru();
    else
        Options->En();
    RE();
    m_loaded = true;
    Timer1->start();
}

void FrmKalvine::Form_Unload(bool warnOnFailure)
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    Timer1->stop();
    if (m_loaded) {
        Settings::SaveOnExit(*this, warnOnFailure);
        // The dialog's close step runs its Cancel once more; the timer it
        // starts again is stopped for good below.
        Options->CmdCancel_Click();
        Timer1->stop();
        m_log->unload();
    }
    Options->hide();
    QCoreApplication::quit();
}

void FrmKalvine::closeQuietly()
{
    m_warnOnUnload = false;
    close();
}

void FrmKalvine::closeEvent(QCloseEvent *event)
{
    Form_Unload(m_warnOnUnload);
    QWidget::closeEvent(event);
}

void FrmKalvine::changeEvent(QEvent *event)
{
    // Each activation brings back the stored tariffs and program slots.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_loaded && !m_unloaded)
        Settings::ReadTariffsAndSlots(*this);
    QWidget::changeEvent(event);
}

void FrmKalvine::Timer1_Timer()
{
    PollConnection();
    LblTsys->setText(Counter::clockText(m_clock->localNow().time()));
}

void FrmKalvine::PollConnection()
{
    if (m_probe->isOnLine(Link)) {
        if (OnLine == 0) {
            OnLine = 1;
            LogY();
        }
        mnuOptions->setEnabled(false);
        Elapsed = m_time.elapsed(Counter::correctionSeconds(Options->TxtKor->text()));
        Money();
        LblTime->setText(Counter::timeText(Elapsed));
        return;
    }
    if (OnLine == 1) {
        OnLine = 0;
        LogN();
        Settings::SaveSettings(*this);
    }
    m_time.reset();
    mnuOptions->setEnabled(true);
    StoreBalance();
}

void FrmKalvine::Money()
{
    const Counter::MoneyCounters counters =
        Counter::money(Options->TxtTarRub->text(), Options->TxtTarKop->text(),
                       Options->TxtOstR->text(), Options->TxtOstK->text(), Elapsed);
    LblMoney->setText(counters.money);
    if (!counters.balance.isEmpty())
        LblOstat->setText(counters.balance);
}

void FrmKalvine::StoreBalance()
{
    if (const auto fields = Counter::storeBalance(LblOstat->text())) {
        Options->TxtOstR->setText(fields->roubles);
        Options->TxtOstK->setText(fields->kopecks);
    }
}

void FrmKalvine::Pokaz()
{
    if (const auto layout = Layouts::select(CheckValue(Options->ChkMoney),
                                            CheckValue(Options->ChkOstat),
                                            CheckValue(Options->ChkTsys)))
        Layouts::apply(*layout, this, LblMoney, LblOstat, LblTsys);
    LblOstat->setText(Counter::joinBalance(Options->TxtOstR->text(), Options->TxtOstK->text()));
}

void FrmKalvine::LogY()
{
    if (m_log)
        m_log->connection();
}

void FrmKalvine::LogN()
{
    if (m_log)
        m_log->disconnection(LblTime->text(), LblMoney->text(), LblOstat->text());
}

void FrmKalvine::mnuOptions_Click()
{
    Options->show();
    Options->raise();
    Options->activateWindow();
    mnuOptions->setEnabled(false);
    RE1();
    SetBackColor(LblTime, palette().color(QPalette::HighlightedText));
}

void FrmKalvine::mnuExit_Click()
{
    close();
}

int FrmKalvine::CheckValue(const QCheckBox *box)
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

void FrmKalvine::SetCheckValue(QCheckBox *box, int value)
{
    box->setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

QColor FrmKalvine::CounterBackColor()
{
    return QColor(192, 192, 255);
}

void FrmKalvine::SetBackColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, color);
    label->setPalette(palette);
}

void FrmKalvine::RE()
{
    LblTime->setText(Options->Language == 1 ? QStringLiteral("Ожидание...")
                                            : QStringLiteral("Wait..."));
}

void FrmKalvine::RE1()
{
    LblTime->setText(Options->Language == 1 ? QStringLiteral("Настройка")
                                            : QStringLiteral("Adjustment"));
}
