#include "counter/FrmKalvine.h"

#include "counter/ActivityLog.h"
#include "dialup/HangUpAll.h"
#include "history/History.h"
#include "statistics/FrmStatistics.h"
#include "dialup/PppDialUp.h"
#include "counter/Layouts.h"
#include "counter/Money.h"
#include "counter/FrmAbout.h"
#include "counter/HelpPage.h"
#include "counter/Placement.h"
#include "counter/TimeCount.h"
#include "options/FrmOptions.h"
#include "options/LanguageTable.h"
#include "options/RunProgram.h"
#include "options/TariffLine.h"
#include "platform/DesktopNotifier.h"
#include "platform/DesktopShell.h"
#include "platform/Fonts.h"
#include "platform/SystemProcessStarter.h"
#include "platform/LinuxConnectionProbe.h"
#include "platform/MessageBox.h"
#include "platform/SystemClock.h"
#include "platform/Twips.h"
#include "settings/AppDir.h"
#include "settings/SaveWarning.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsFile.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWindow>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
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

QAction *menuEntry(QMenu *menu, const char *name)
{
    QAction *action = menu->addAction(LanguageTable::createdText(name));
    action->setObjectName(QLatin1String(name));
    return action;
}

DialUp *systemDialUp()
{
    static PppDialUp dialUp;
    return &dialUp;
}

Notifier *systemNotifier()
{
    static DesktopNotifier notifier;
    return &notifier;
}

// The desktop notification of a low balance: the balance and the threshold
// fill the two places.
const char *const kLowBalanceRu = "Остаток на счете %1: не больше порога %2.";
const char *const kLowBalanceEn = "The balance of the account is %1, at or below %2.";

// The history could not be written: the counting and the settings go on.
const char *const kHistoryRu =
    "История соединений не записывается.\rСчет времени и остаток от этого не зависят; "
    "проверьте файл %1.";
const char *const kHistoryEn =
    "The connection history is not being written.\rThe counting and the balance do not "
    "depend on it; check the file %1.";

Shell *systemShell()
{
    static DesktopShell shell;
    return &shell;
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
    , m_dialUp(platform.dialUp ? platform.dialUp : systemDialUp())
    , m_shell(platform.shell ? platform.shell : systemShell())
    , m_hotKeys(platform.hotKeys)
    , m_notifier(platform.notifier ? platform.notifier : systemNotifier())
    , m_starter(platform.starter ? platform.starter : &SystemProcessStarter::instance())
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
    LblOstat = counterLabel(this, "LblOstat", 2490, true);
    LblTsys = counterLabel(this, "LblTsys", 3735, false);
    for (QLabel *label : {LblTime, LblMoney, LblOstat, LblTsys}) {
        label->setToolTip(LanguageTable::createdText(label->objectName().toLatin1().constData(),
                                                     LanguageTable::Property::ToolTip));
        label->installEventFilter(this);
    }

    mnuMenu = new QMenu(this);
    mnuMenu->setObjectName(QStringLiteral("mnuMenu"));
    mnuOptions = menuEntry(mnuMenu, "mnuOptions");
    mnuOtkl = menuEntry(mnuMenu, "mnuOtkl");
    QMenu *help = mnuMenu->addMenu(LanguageTable::createdText("mnuHelp"));
    mnuHelp = help->menuAction();
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuIndex = menuEntry(help, "mnuIndex");
    mnuAbout = menuEntry(help, "mnuAbout");
    mnuStat = menuEntry(mnuMenu, "mnuStat");
    mnuSep1 = mnuMenu->addSeparator();
    mnuSep1->setObjectName(QStringLiteral("mnuSep1"));
    mnuExit = menuEntry(mnuMenu, "mnuExit");

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    // The hot keys come as events when pressed: nothing polls the keyboard,
    // so an idle strip wakes once a second and no more.
    if (m_hotKeys)
        connect(m_hotKeys, &HotKeys::pressed, this, &FrmKalvine::HotKey_Pressed);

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
    connect(mnuOtkl, &QAction::triggered, this, &FrmKalvine::mnuOtkl_Click);
    connect(mnuIndex, &QAction::triggered, this, &FrmKalvine::mnuIndex_Click);
    connect(mnuAbout, &QAction::triggered, this, &FrmKalvine::mnuAbout_Click);
    connect(mnuStat, &QAction::triggered, this, &FrmKalvine::mnuStat_Click);
    connect(mnuExit, &QAction::triggered, this, &FrmKalvine::mnuExit_Click);
    connect(Timer1, &QTimer::timeout, this, &FrmKalvine::Timer1_Timer);

}

FrmOptions *FrmKalvine::options()
{
    if (Options)
        return Options;
    Options = new FrmOptions(this);
    Options->setProcessStarter(m_starter);
    connectOptions();
    // Made after start-up, it shows the settings in force in their language.
    if (m_loaded) {
        Options->showSettings(m_settings);
        if (m_settings.language == 1)
            Options->Ru();
        else
            Options->En();
    }
    return Options;
}

FrmKalvine::~FrmKalvine()
{
    delete About;
    delete Statistics;
}

void FrmKalvine::connectOptions()
{
    connect(Options, &FrmOptions::activated, Timer1, &QTimer::stop);
    connect(Options, &FrmOptions::pokaz, this, &FrmKalvine::Pokaz);
    connect(Options, &FrmOptions::saveSettings, this, &FrmKalvine::saveEdited);
    connect(Options, &FrmOptions::loadSettings, this, &FrmKalvine::LoadSettings);
    connect(Options, &FrmOptions::closed, this, &FrmKalvine::optionsClosed);
    connect(Options, &FrmOptions::languageApplied, this, [this](bool russian) {
        LanguageTable::apply(this, LanguageTable::Window::Strip, russian);
        if (Statistics)
            Statistics->setLanguage(russian);
    });
}

void FrmKalvine::Form_Load(const QString &appDir)
{
    AppDir = appDir;
    m_log = std::make_unique<ActivityLog>(Settings::logPath(AppDir), *m_clock);
    m_log->load();
    OnLine = 0;
    m_time.reset();
    // Topmost comes with the window's flags.
    m_file = std::make_unique<Settings::SettingsFile>(Settings::settingsPath(AppDir));
    // A history that cannot be kept is told at the first connection; the
    // counting goes on without it.
    m_history = std::make_unique<History>(QDir(AppDir).filePath(QStringLiteral("kalvine-history.sqlite")));
    if (m_history->open())
        m_history->recoverCrashed();
    LoadSettings(m_settings);
    // A slot that fails shows its message before the next one starts.
    for (const ProgramSlot &slot : m_settings.programs) {
        if (slot.autoStart)
            RunProgram(slot.path, *m_starter, this);
    }
    LanguageTable::apply(this, LanguageTable::Window::Strip, m_settings.language == 1);
    if (Options)
        m_settings.language == 1 ? Options->Ru() : Options->En();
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
        if (OnLine == 1)
            recordConnection(QStringLiteral("exit"));
        StoreBalance();
        if (m_file->SaveOnExit(m_running, Twips::fromPixels(x()), Twips::fromPixels(y())))
            m_storedBalance = m_running;
        else if (warnOnFailure)
            warnIfNotSaved();
        // The dialog's close step runs its Cancel once more; the timer it
        // starts again is stopped for good below.
        if (Options)
            Options->CmdCancel_Click();
        Timer1->stop();
        m_log->unload();
    }
    if (Options)
        Options->hide();
    if (Statistics)
        Statistics->hide();
    quitWhenNothingIsOpen();
}

// The About window stays until the user closes it; the program ends then.
void FrmKalvine::quitWhenNothingIsOpen()
{
    if (About && About->isVisible()) {
        connect(About, &FrmAbout::closed, qApp, &QCoreApplication::quit, Qt::UniqueConnection);
        return;
    }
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
    // Each activation brings back the stored tariffs and program slots, but
    // not over edits in the open dialog: they wait for OK or Cancel.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_loaded && !m_unloaded
        && !(Options && Options->isVisible()) && m_file->ReadTariffsAndSlots(m_settings)) {
        if (Options)
            Options->showTariffsAndSlots(m_settings);
        takeTariff();
    }
    QWidget::changeEvent(event);
}

void FrmKalvine::Timer1_Timer()
{
    PollConnection();
    LblTsys->setText(Counter::clockText(m_clock->localNow().time()));
}

void FrmKalvine::PollConnection()
{
    if (m_probe->isOnLine(m_settings.link)) {
        if (OnLine == 0) {
            OnLine = 1;
            m_lastCheckpoint = m_clock->monotonicSeconds();
            m_lowBalanceTold = false;
            m_hungUpAtZero = false;
            LogY();
            m_record = ConnectionRecord();
            m_recordTried = false;
            m_record.started = m_clock->localNow();
            m_record.tariff = m_tariffLine;
            m_record.link = m_settings.link;
        }
        mnuOptions->setEnabled(false);
        Elapsed = m_time.elapsed(m_settings.correction);
        Money();
        LblTime->setText(Counter::timeText(Elapsed));
        // The row of a new connection is written at its first tick.
        if (m_record.id == 0 && !m_recordTried) {
            m_recordTried = true;
            recordConnection();
        }
        checkpoint();
        watchLimits();
        return;
    }
    if (OnLine == 1) {
        OnLine = 0;
        LogN();
        SaveSettings();
        recordConnection(QStringLiteral("disconnect"));
    }
    m_time.reset();
    mnuOptions->setEnabled(true);
    StoreBalance();
}

void FrmKalvine::Money()
{
    const Counter::Charge charge = Counter::charge(m_tariff, m_settings.balance, Elapsed);
    m_running = charge.balance;
    m_money = charge.money;
    LblMoney->setText(Counter::moneyText(charge.money));
    showBalance();
}

// The balance counter turns red at or below the low-balance threshold.
void FrmKalvine::showBalance()
{
    LblOstat->setText(Counter::balanceText(m_running));
    const bool low = m_settings.warnBelow && m_running <= *m_settings.warnBelow;
    const QColor colour = low ? QColor(Qt::red) : QPalette().color(QPalette::WindowText);
    // Once a second while on line: the palette changes only when the colour does.
    if (LblOstat->palette().color(QPalette::WindowText) == colour)
        return;
    QPalette palette = LblOstat->palette();
    palette.setColor(QPalette::WindowText, colour);
    LblOstat->setPalette(palette);
}

// Once a connection: a desktop notification when the balance falls to the
// threshold, and the Disconnect command when it reaches zero, if asked for.
void FrmKalvine::watchLimits()
{
    if (m_settings.warnBelow && m_running <= *m_settings.warnBelow && !m_lowBalanceTold) {
        m_lowBalanceTold = true;
        const bool russian = m_settings.language == 1;
        m_notifier->notify(QStringLiteral("Kalvine"),
                           QString::fromUtf8(russian ? kLowBalanceRu : kLowBalanceEn)
                               .arg(Counter::balanceText(m_running),
                                    Counter::balanceText(*m_settings.warnBelow)));
    }
    if (m_settings.hangUpAtZero && m_running <= 0 && !m_hungUpAtZero) {
        m_hungUpAtZero = true;
        mnuOtkl_Click();
    }
}

// The connection's row: written at its first tick, then brought up to date
// at every checkpoint and at its end, so a crash leaves the last checkpoint
// in it.
void FrmKalvine::recordConnection(const QString &endedBy)
{
    if (!m_history)
        return;
    m_record.ended = m_clock->localNow();
    m_record.seconds = Elapsed;
    m_record.money = m_money;
    m_record.balance = m_running;
    m_record.endedBy = endedBy;
    bool written = false;
    if (m_record.id == 0) {
        m_record.id = m_history->begin(m_record);
        written = m_record.id != 0 && (endedBy.isEmpty() || m_history->update(m_record));
    } else {
        written = m_history->update(m_record);
    }
    if (written && Statistics && Statistics->isVisible())
        Statistics->setConnections(m_history->connections(), m_clock->localNow());
    if (written || m_historyFailureTold)
        return;
    m_historyFailureTold = true;
    const bool russian = m_settings.language == 1;
    MessageBox::warning(this, QStringLiteral("Kalvine"),
                        QString::fromUtf8(russian ? kHistoryRu : kHistoryEn)
                            .arg(m_history->path()));
}

void FrmKalvine::setLimits(std::optional<qint64> warnBelow, bool hangUpAtZero)
{
    m_settings.warnBelow = warnBelow;
    m_settings.hangUpAtZero = hangUpAtZero;
    m_settings.limitsStored = true;
    if (m_file && !m_file->SaveLimits(warnBelow, hangUpAtZero))
        warnIfNotSaved();
    showBalance();
}

void FrmKalvine::StoreBalance()
{
    m_settings.balance = m_running;
}

void FrmKalvine::Pokaz(const StoredSettings &settings)
{
    if (const auto layout = Layouts::select(settings.showMoney, settings.showOstat,
                                            settings.showTsys))
        Layouts::apply(*layout, this, LblMoney, LblOstat, LblTsys);
    m_running = settings.balance;
    showBalance();
}

void FrmKalvine::LoadSettings(const StoredSettings &base)
{
    if (!m_file)
        return;
    StoredSettings loaded = base;
    if (m_file->inSync()) {
        m_file->LoadSettings(loaded);
        m_storedBalance = loaded.balance;
    } else {
        loaded = m_settings;
    }
    m_settings = loaded;
    if (Options)
        Options->showSettings(m_settings);
    place(m_settings.left, m_settings.top);
    Pokaz(m_settings);
    takeTariff();
}

void FrmKalvine::SaveSettings()
{
    // The balance of a connection that just ended must not wait for the next
    // good save when the list is refused: it reaches the file on its own.
    if (saveAndTell(m_settings) && m_running != m_storedBalance
        && m_file->SaveBalance(m_running))
        m_storedBalance = m_running;
}

void FrmKalvine::saveEdited(const StoredSettings &edited)
{
    // OK has committed the language and the alternative controls already;
    // they hold even when the list is refused below.
    m_settings.language = edited.language;
    m_settings.altMode = edited.altMode;
    StoredSettings settings = edited;
    // What the dialog does not edit stays as it is in force.
    settings.link = m_settings.link;
    settings.warnBelow = m_settings.warnBelow;
    settings.hangUpAtZero = m_settings.hangUpAtZero;
    settings.limitsStored = m_settings.limitsStored;
    saveAndTell(settings);
}

// The save of OK and of a connection's end: the running balance and the
// strip's place go with the settings. A refused list keeps what was in
// force; a file that cannot be written keeps the new settings in force for
// this run all the same, since the user confirmed them. True when refused.
bool FrmKalvine::saveAndTell(StoredSettings settings)
{
    // Before start-up there is no file to save to.
    if (!m_file)
        return false;
    StoreBalance();
    settings.balance = m_running;
    settings.left = Twips::fromPixels(x());
    settings.top = Twips::fromPixels(y());
    const Settings::SaveOutcome outcome = m_file->SaveSettings(settings);
    switch (outcome) {
    case Settings::SaveOutcome::Saved:
        m_storedBalance = settings.balance;
        [[fallthrough]];
    case Settings::SaveOutcome::NotWritten:
        m_settings = settings;
        takeTariff();
        warnIfNotSaved();
        return false;
    case Settings::SaveOutcome::EmptyList:
    case Settings::SaveOutcome::NoTick:
        break;
    }
    showSaveWarning(outcome);
    if (Options)
        Options->SaveStatus = 6;
    return true;
}

void FrmKalvine::checkpoint()
{
    const qint64 now = m_clock->monotonicSeconds();
    if (!m_file || now - m_lastCheckpoint < kCheckpointSeconds)
        return;
    m_lastCheckpoint = now;
    recordConnection();
    if (m_running == m_storedBalance)
        return;
    if (m_file->SaveBalance(m_running))
        m_storedBalance = m_running;
    else
        warnIfNotSaved();
}

// One warning for a run of failed writes, until a write works again.
void FrmKalvine::warnIfNotSaved()
{
    if (m_file->takeWarning())
        showSaveWarning(Settings::SaveOutcome::NotWritten);
}

// Over the dialog when it is open, where the user pressed OK.
void FrmKalvine::showSaveWarning(Settings::SaveOutcome outcome)
{
    const Settings::SaveWarning warning =
        Settings::saveWarning(outcome, m_settings.language == 1, m_file->path());
    MessageBox::warning(Options && Options->isVisible() ? static_cast<QWidget *>(Options) : this,
                        warning.title, warning.text);
}

// The last ticked line is the tariff in force; with none ticked the one
// before stays.
void FrmKalvine::takeTariff()
{
    for (auto t = m_settings.tariffs.crbegin(); t != m_settings.tariffs.crend(); ++t) {
        if (t->ticked) {
            m_tariff = TariffLine::priceKopecks(t->line);
            m_tariffLine = t->line;
            return;
        }
    }
}

void FrmKalvine::place(int left, int top)
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->geometry());
    const QRect stored(Twips::toPixels(left), Twips::toPixels(top), width(), height());
    const QPoint fallback(Twips::toPixels(Settings::defaultValue(QStringLiteral("other"), QStringLiteral("Left")).toInt()),
                          Twips::toPixels(Settings::defaultValue(QStringLiteral("other"), QStringLiteral("Top")).toInt()));
    move(Counter::placeOnScreen(stored, screens, fallback));
}

void FrmKalvine::optionsClosed()
{
    Timer1->start();
    mnuOptions->setEnabled(true);
    RE();
    SetBackColor(LblTime, CounterBackColor());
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
    // Enter reaches here too: like the menu entry, it opens the options only
    // while no connection is counted, so a connection that ends while the
    // dialog is open cannot lose its charge.
    if (!mnuOptions->isEnabled())
        return;
    // The counting stands still from here, even before the window manager
    // gives the dialog the focus, or if it never does.
    Timer1->stop();
    options()->show();
    Options->raise();
    Options->activateWindow();
    mnuOptions->setEnabled(false);
    RE1();
    SetBackColor(LblTime, palette().color(QPalette::HighlightedText));
}

void FrmKalvine::mnuOtkl_Click()
{
    // The next tick sees the link gone and books the disconnection.
    HangUpAll(*m_dialUp);
}

void FrmKalvine::mnuIndex_Click()
{
    // A page that is missing or cannot be opened is not reported.
    m_shell->open(Counter::helpPage(m_settings.language,
                                    Counter::helpFolders(QStringLiteral(KALVINE_DATA_DIR))));
}

void FrmKalvine::mnuAbout_Click()
{
    // A window of its own, not the strip's child: it stays when the strip goes.
    if (!About)
        About = new FrmAbout;
    About->show();
    About->raise();
    About->activateWindow();
}

void FrmKalvine::mnuStat_Click()
{
    if (!Statistics) {
        Statistics = new FrmStatistics;
        Statistics->setWindowIcon(FrmAbout::programIcon());
        connect(Statistics, &FrmStatistics::limitsChanged, this, &FrmKalvine::setLimits);
    }
    Statistics->setLanguage(m_settings.language == 1);
    Statistics->setLimits(m_settings.warnBelow, m_settings.hangUpAtZero);
    Statistics->setConnections(m_history ? m_history->connections() : QList<ConnectionRecord>(),
                               m_clock->localNow());
    Statistics->show();
    Statistics->raise();
    Statistics->activateWindow();
}

void FrmKalvine::mnuExit_Click()
{
    close();
}

bool FrmKalvine::doubleClicksOn() const
{
    return m_settings.altMode == 1 || m_settings.altMode == 3;
}

bool FrmKalvine::hotKeysOn() const
{
    return m_settings.altMode == 2 || m_settings.altMode == 3;
}

void FrmKalvine::LblTime_DblClick()
{
    if (doubleClicksOn() && mnuOptions->isEnabled())
        mnuOptions_Click();
}

void FrmKalvine::LblMoney_DblClick()
{
    if (doubleClicksOn())
        mnuOtkl_Click();
}

void FrmKalvine::LblOstat_DblClick()
{
    if (doubleClicksOn())
        mnuIndex_Click();
}

void FrmKalvine::LblTsys_DblClick()
{
    if (doubleClicksOn())
        mnuExit_Click();
}

void FrmKalvine::HotKey_Pressed(HotKeys::Combination combination)
{
    if (!hotKeysOn() || !m_loaded || m_unloaded)
        return;
    switch (combination) {
    case HotKeys::Combination::Options:
        if (mnuOptions->isEnabled())
            mnuOptions_Click();
        break;
    case HotKeys::Combination::Disconnect:
        mnuOtkl_Click();
        break;
    case HotKeys::Combination::Help:
        mnuIndex_Click();
        break;
    }
}

bool FrmKalvine::eventFilter(QObject *watched, QEvent *event)
{
    for (QLabel *counter : {LblTime, LblMoney, LblOstat, LblTsys}) {
        if (watched == counter)
            return counterMouse(counter, event);
    }
    return QWidget::eventFilter(watched, event);
}

// The mouse on a counter: the left button drags the strip, the right one
// opens the menu, a double-click runs the counter's command. The drag starts
// once the pointer moves, so a double-click stays a double-click; the window
// manager moves the strip where it can, and the strip follows the pointer
// itself where it cannot (no window manager, or one without the request).
bool FrmKalvine::counterMouse(QLabel *counter, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressed = true;
            m_followingPointer = false;
            m_pressPointer = mouse->globalPosition().toPoint();
            m_pressStrip = pos();
            for (QLabel *label : {LblTime, LblMoney, LblOstat, LblTsys})
                label->setCursor(Qt::SizeAllCursor);
        } else if (mouse->button() == Qt::RightButton) {
            mnuMenu->popup(mouse->globalPosition().toPoint());
        }
        return true;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_pressed || !(mouse->buttons() & Qt::LeftButton))
            return true;
        const QPoint moved = mouse->globalPosition().toPoint() - m_pressPointer;
        if (!m_followingPointer && moved.manhattanLength() < QApplication::startDragDistance())
            return true;
        if (!m_followingPointer) {
            if (windowHandle() && windowHandle()->startSystemMove()) {
                m_pressed = false;
                return true;
            }
            m_followingPointer = true;
        }
        move(m_pressStrip + moved);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_pressed = false;
            m_followingPointer = false;
            for (QLabel *label : {LblTime, LblMoney, LblOstat, LblTsys})
                label->unsetCursor();
        }
        return true;
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return true;
        if (counter == LblTime)
            LblTime_DblClick();
        else if (counter == LblMoney)
            LblMoney_DblClick();
        else if (counter == LblOstat)
            LblOstat_DblClick();
        else
            LblTsys_DblClick();
        return true;
    default:
        return false;
    }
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
    LblTime->setText(m_settings.language == 1 ? QStringLiteral("Ожидание...")
                                            : QStringLiteral("Wait..."));
}

void FrmKalvine::RE1()
{
    LblTime->setText(m_settings.language == 1 ? QStringLiteral("Настройка")
                                            : QStringLiteral("Adjustment"));
}
