#include "counter/FrmKalvine.h"

#include "counter/AskOperator.h"
#include "counter/BesideStrip.h"
#include "counter/FrmAbout.h"
#include "counter/HelpPage.h"
#include "counter/Layouts.h"
#include "history/History.h"
#include "meter/MeterSession.h"
#include "options/FrmOptions.h"
#include "options/LanguageTable.h"
#include "options/RunProgram.h"
#include "platform/Bilingual.h"
#include "platform/Clock.h"
#include "platform/Fonts.h"
#include "platform/HotKeysWarning.h"
#include "platform/InterfaceLanguage.h"
#include "platform/MessageBox.h"
#include "platform/QtTranslations.h"
#include "platform/Shell.h"
#include "platform/Twips.h"
#include "platform/WindowFrame.h"
#include "settings/SettingsDefaults.h"
#include "statistics/FrmStatistics.h"
#include "values/AlternativeControls.h"
#include "values/Money.h"
#include "values/Placement.h"
#include "values/TimeText.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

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

// The time counter's two waiting texts.
constexpr Bilingual kWaiting{"Ожидание...", "Wait..."};
constexpr Bilingual kAdjusting{"Настройка", "Adjustment"};
constexpr Bilingual kHelpTitle{"Справка", "Help"};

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

FrmKalvine::FrmKalvine(MeterSession &meter, Platform platform, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_meter(meter)
    , m_shell(platform.shell)
    , m_starter(platform.starter)
    , m_desktopEntries(platform.desktopEntries)
    , m_hotKeys(platform.hotKeys)
    , m_hotKeysWarning(platform.hotKeysWarning)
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
    mnuMobile = menuEntry(mnuMenu, "mnuMobile");
    mnuUssd = nullptr;
    if (platform.operatorBalance) {
        mnuUssd = menuEntry(mnuMenu, "mnuUssd");
        // A disabled entry says why in its tool tip.
        mnuMenu->setToolTipsVisible(true);
        m_askOperator = new AskOperator(*platform.operatorBalance, mnuUssd, this);
        connect(m_askOperator, &AskOperator::historyWritten, this,
                &FrmKalvine::refreshStatistics);
        // The entry as it is when the menu opens, whatever was missed.
        connect(mnuMenu, &QMenu::aboutToShow, m_askOperator, &AskOperator::refresh);
    }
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
    connect(mnuMobile, &QAction::triggered, this, &FrmKalvine::mnuMobile_Click);
    connect(mnuExit, &QAction::triggered, this, &FrmKalvine::mnuExit_Click);
    connect(Timer1, &QTimer::timeout, this, &FrmKalvine::Timer1_Timer);

    connect(&m_meter, &MeterSession::warning, this, &FrmKalvine::showWarning);
    connect(&m_meter, &MeterSession::balanceChanged, this, &FrmKalvine::drawBalance);
    connect(&m_meter, &MeterSession::historyWritten, this, &FrmKalvine::refreshStatistics);
    connect(&m_meter, &MeterSession::countedChoicesChanged, this,
            &FrmKalvine::showCountedChoices);
    connect(&m_meter, &MeterSession::modemsChanged, this, &FrmKalvine::showModems);
}

FrmOptions *FrmKalvine::options()
{
    if (Options)
        return Options;
    Options = new FrmOptions(m_starter, this);
    connectOptions();
    // Made after start-up, it shows the settings in force in their language.
    if (m_loaded) {
        Options->showSettings(m_meter.settings());
        if (russian())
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
    connect(Options, &FrmOptions::pokaz, this, &FrmKalvine::Pokaz);
    Options->setCommit([this](const StoredSettings &edited) { return commitEdited(edited); });
    connect(Options, &FrmOptions::loadSettings, this, &FrmKalvine::loadSettings);
    connect(Options, &FrmOptions::closed, this, &FrmKalvine::optionsClosed);
    connect(Options, &FrmOptions::languageApplied, this, [this](bool russian) {
        LanguageTable::apply(this, LanguageTable::Window::Strip, russian);
        QtTranslations::apply(russian);
        if (Statistics)
            Statistics->setLanguage(russian);
    });
}

void FrmKalvine::Form_Load()
{
    // Topmost comes with the window's flags.
    m_meter.load();
    showLoaded();
    // A slot that fails says so in a box that nobody has to answer before
    // the meter starts counting: a link may be up already.
    for (const ProgramSlot &slot : m_meter.settings().programs) {
        if (slot.autoStart)
            RunProgram(slot.path, m_starter, this, BoxWait::DoNotWait);
    }
    LanguageTable::apply(this, LanguageTable::Window::Strip, russian());
    QtTranslations::apply(russian());
    if (Options)
        russian() ? Options->Ru() : Options->En();
    RE();
    if (m_hotKeys && hotKeysOn())
        m_hotKeys->start(m_meter.settings().language);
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
        tellPlace();
        // The dialog's close step runs its Cancel once more, after the
        // balance and the place are written and before the log's last entry;
        // the timer it starts again is stopped for good.
        m_meter.unload(warnOnFailure, [this] {
            if (Options)
                Options->CmdCancel_Click();
            Timer1->stop();
        });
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
        && !(Options && Options->isVisible()) && m_meter.rereadTariffsAndSlots() && Options)
        Options->showTariffsAndSlots(m_meter.settings());
    QWidget::changeEvent(event);
}

// Every save that writes the strip's place comes from a tick, OK or the
// exit, and each tells the meter where the strip stands first, wherever the
// user or the window manager has moved it meanwhile.
void FrmKalvine::tellPlace()
{
    const QPoint frame = WindowFrame::topLeft(this);
    m_meter.setPlace(Twips::fromPixels(frame.x()), Twips::fromPixels(frame.y()));
}

// The meter counts whatever window is open: a link that comes up while the
// options dialog is open is paid for all the same. The time counter keeps
// the dialog's caption meanwhile.
void FrmKalvine::Timer1_Timer()
{
    tellPlace();
    const Reading &reading = m_meter.tick();
    const bool adjusting = optionsOpen();
    if (reading.onLine) {
        if (!adjusting)
            LblTime->setText(TimeText::timeText(reading.elapsed));
    }
    // The tick that ends a connection may price its last bytes.
    if (reading.onLine || m_drawnOnLine)
        LblMoney->setText(Money::moneyText(reading.money));
    m_drawnOnLine = reading.onLine;
    mnuOptions->setEnabled(!reading.onLine && !adjusting);
    drawBalance();
    LblTsys->setText(TimeText::clockText(reading.now.time()));
    if (Statistics) {
        Statistics->follow(reading, m_meter.periodData());
        followApps();
    }
}

// While the user watches the programs, the meter asks the counting service
// every second; the answer shows at the next tick.
void FrmKalvine::followApps()
{
    if (!Statistics->applicationsShown())
        return;
    m_meter.askApps();
    Statistics->followApps(m_meter.countedApps(), m_meter.appsStatus(), m_meter.appsError());
}

// The balance counter turns red at or below the low-balance threshold.
void FrmKalvine::drawBalance()
{
    const Reading &reading = m_meter.reading();
    LblOstat->setText(Money::balanceText(reading.balance));
    const QColor colour =
        reading.lowBalance ? QColor(Qt::red) : QPalette().color(QPalette::WindowText);
    // Once a second while on line: the palette changes only when the colour does.
    if (LblOstat->palette().color(QPalette::WindowText) == colour)
        return;
    QPalette palette = LblOstat->palette();
    palette.setColor(QPalette::WindowText, colour);
    LblOstat->setPalette(palette);
}

void FrmKalvine::refreshStatistics()
{
    if (Statistics && Statistics->isVisible()) {
        Statistics->setHistory(m_meter.history());
        Statistics->setOperatorAnswers(m_meter.history().ussdAnswers(FrmStatistics::kAnswers));
    }
    // A connection that begins or ends may change which modem is paid for.
    showModems();
}

void FrmKalvine::showModems()
{
    if (!Statistics)
        return;
    Statistics->setModems(m_meter.modems());
    Statistics->setCountedModem(m_meter.countedModem());
}

void FrmKalvine::Pokaz(const StoredSettings &settings)
{
    if (const auto layout = Layouts::select(settings.showMoney, settings.showOstat,
                                            settings.showTsys))
        Layouts::apply(*layout, this, LblMoney, LblOstat, LblTsys);
}

// What a load or a reload put in force, shown: the dialog's fields, the
// strip's place, its layout and the balance.
void FrmKalvine::showLoaded()
{
    const StoredSettings &settings = m_meter.settings();
    if (Options)
        Options->showSettings(settings);
    place(settings.left, settings.top);
    Pokaz(settings);
    drawBalance();
    if (m_askOperator)
        m_askOperator->refresh();
}

void FrmKalvine::loadSettings(const StoredSettings &base)
{
    if (!m_loaded)
        return;
    m_meter.reload(base);
    showLoaded();
}

Settings::SaveOutcome FrmKalvine::commitEdited(const StoredSettings &edited)
{
    // Before start-up there is nothing to save to.
    if (!m_loaded)
        return Settings::SaveOutcome::NotWritten;
    tellPlace();
    const bool hadHotKeys = hotKeysOn();
    const Settings::SaveOutcome outcome =
        m_meter.commitEdited(edited, Options && Options->balanceEdited());
    // OK commits the alternative controls whatever comes of the save.
    if (!hadHotKeys && hotKeysOn()) {
        const int language = m_meter.settings().language;
        if (m_hotKeys)
            m_hotKeys->start(language);
        if (m_hotKeysWarning)
            m_hotKeysWarning->hotKeysEnabled(Options ? static_cast<QWidget *>(Options) : this,
                                             language);
    }
    // Keys turned off are given back to the desktop and other programs.
    if (hadHotKeys && !hotKeysOn() && m_hotKeys)
        m_hotKeys->stop();
    return outcome;
}

// Over the dialog when it is open, where the user pressed OK; otherwise
// beside the strip, which stays usable: its menu (Disconnect among it) works
// while the box waits. Never waited for: most warnings come from a tick, and
// the meter counts on, checkpoints and hangs up at a limit while it is open.
void FrmKalvine::showWarning(const QString &title, const QString &text)
{
    if (Options && Options->isVisible())
        MessageBox::tell(Options, title, text);
    else
        MessageBox::tell(this, title, text, Counter::besideStrip(this));
}

void FrmKalvine::place(int left, int top)
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->geometry());
    const QRect stored(Twips::toPixels(left), Twips::toPixels(top), width(), height());
    const QPoint fallback(Twips::toPixels(Settings::defaultValue(QStringLiteral("other"), QStringLiteral("Left")).toInt()),
                          Twips::toPixels(Settings::defaultValue(QStringLiteral("other"), QStringLiteral("Top")).toInt()));
    move(Placement::placeOnScreen(stored, screens, fallback));
}

// The meter counted on while the dialog was open: a connection it counts
// keeps the Options command unavailable.
void FrmKalvine::optionsClosed()
{
    if (!Timer1->isActive())
        Timer1->start();
    mnuOptions->setEnabled(!m_meter.onLine());
    RE();
    SetBackColor(LblTime, CounterBackColor());
}

bool FrmKalvine::russian() const
{
    return InterfaceLanguage::russian(m_meter.settings().language);
}

bool FrmKalvine::optionsOpen() const
{
    return Options && Options->isVisible();
}

void FrmKalvine::mnuOptions_Click()
{
    // Enter reaches here too: like the menu entry, it opens the options only
    // while no connection is counted, so a connection that ends while the
    // dialog is open cannot lose its charge.
    if (!mnuOptions->isEnabled())
        return;
    // The dialog opens on the balance in force, whatever it showed before.
    options()->showBalance(m_meter.runningBalance());
    Options->show();
    Options->raise();
    Options->activateWindow();
    mnuOptions->setEnabled(false);
    RE1();
    SetBackColor(LblTime, palette().color(QPalette::HighlightedText));
}

void FrmKalvine::mnuOtkl_Click()
{
    m_meter.hangUp();
}

// A page the desktop could not be asked to show is told in a box, which
// says whether the page is missing or no program shows it: the same box once however long the hot key is held; the box does
// not wait, since the hot keys' poll runs this.
void FrmKalvine::mnuIndex_Click()
{
    const QString page = Counter::helpPage(m_meter.settings().language,
                                           Counter::helpFolders(QStringLiteral(KALVINE_DATA_DIR)));
    if (m_shell.open(page))
        return;
    const QString failure = Counter::helpFailure(russian(), page, QFileInfo(page).isFile());
    for (const QMessageBox *box : findChildren<QMessageBox *>(QStringLiteral("toldBox"))) {
        if (box->isVisible() && box->text() == failure)
            return;
    }
    MessageBox::tell(this, kHelpTitle.text(russian()), failure);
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
        Statistics = new FrmStatistics(m_meter.clock());
        Statistics->setWindowIcon(FrmAbout::programIcon());
        if (m_desktopEntries)
            Statistics->setDesktopEntries(*m_desktopEntries);
        SettingsInForce &inForce = m_meter.settingsInForce();
        Statistics->setPlace(inForce.settings().statistics);
        connect(Statistics, &FrmStatistics::placeLeft, &inForce,
                &SettingsInForce::setStatisticsPlace);
        connect(Statistics, &FrmStatistics::limitsChanged, &inForce, &SettingsInForce::setLimits);
        connect(Statistics, &FrmStatistics::dataLimitsChanged, &inForce,
                &SettingsInForce::setDataLimits);
        // The chosen modem may change which modem is paid for.
        connect(Statistics, &FrmStatistics::mobilePlanChanged, this,
                [this](const MobilePlan &plan) {
                    m_meter.settingsInForce().setMobile(plan);
                    showModems();
                });
        connect(Statistics, &FrmStatistics::countedChosen, this, [this](int index) {
            if (index < 0 || index >= m_counted.list.size())
                return;
            const CountedLinks::Choice &choice = m_counted.list.at(index);
            m_meter.settingsInForce().setCounted(choice.link, choice.metered,
                                                 choice.connections);
        });
    }
    // The choice in force at once; the others when the network manager answers.
    const CountedLinks::Choices known = m_meter.countedChoices();
    Statistics->setCountedPending(known.list.value(known.current).text);
    const StoredSettings &settings = m_meter.settings();
    Statistics->setLanguage(russian());
    Statistics->setLimits(settings.warnBelow, settings.hangUpAtZero);
    Statistics->setDataLimits(settings.periodDay, settings.dataWarnMB, settings.dataLimitMB);
    Statistics->setMobilePlan(settings.mobile);
    showModems();
    Statistics->setHistory(m_meter.history());
    Statistics->setOperatorAnswers(m_meter.history().ussdAnswers(FrmStatistics::kAnswers));
    Statistics->show();
    // The counted connection as it stands now, not as of the last checkpoint.
    Statistics->follow(m_meter.reading(), m_meter.periodData());
    Statistics->raise();
    Statistics->activateWindow();
    m_meter.askCountedChoices();
}

void FrmKalvine::mnuMobile_Click()
{
    mnuStat_Click();
    Statistics->showPage(QStringLiteral("PageMobile"));
}

// The choice of what is counted, from what the meter knows now.
void FrmKalvine::showCountedChoices()
{
    if (!Statistics)
        return;
    m_counted = m_meter.countedChoices();
    QStringList choices;
    for (const CountedLinks::Choice &choice : std::as_const(m_counted.list))
        choices.append(choice.text);
    Statistics->setCountedChoices(choices, m_counted.current);
}

void FrmKalvine::mnuExit_Click()
{
    close();
}

bool FrmKalvine::doubleClicksOn() const
{
    return AlternativeControls::doubleClicks(m_meter.settings().altMode);
}

bool FrmKalvine::hotKeysOn() const
{
    return AlternativeControls::hotKeys(m_meter.settings().altMode);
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
// once the pointer moves, so a double-click stays a double-click. The strip
// follows the pointer itself, by exactly what the pointer moved since the
// press: a window manager asked to move it starts from its own idea of
// where the pointer took the window and lands elsewhere.
bool FrmKalvine::counterMouse(QLabel *counter, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressed = true;
            m_followingPointer = false;
            m_pressPointer = mouse->globalPosition().toPoint();
            m_pressStrip = WindowFrame::topLeft(this);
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
        m_followingPointer = true;
        move(m_pressStrip + moved);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            endDrag();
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

// The pointer is the default arrow again over every counter.
void FrmKalvine::endDrag()
{
    m_pressed = false;
    m_followingPointer = false;
    for (QLabel *label : {LblTime, LblMoney, LblOstat, LblTsys})
        label->unsetCursor();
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
    LblTime->setText(kWaiting.text(russian()));
}

void FrmKalvine::RE1()
{
    LblTime->setText(kAdjusting.text(russian()));
}
