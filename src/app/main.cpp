#include "app/ExitBooking.h"
#include "app/GlobalKeys.h"
#include "app/QuitOnSignal.h"
#include "app/StatisticsAlone.h"
#include "counter/FrmAbout.h"
#include "counter/FrmKalvine.h"
#include "dialup/PppDialUp.h"
#include "history/History.h"
#include "meter/MeterSession.h"
#include "meter/OperatorBalance.h"
#include "platform/DbusAppTraffic.h"
#include "platform/DesktopNotifier.h"
#include "platform/DesktopShell.h"
#include "platform/InstanceLock.h"
#include "platform/InterfaceLanguage.h"
#include "platform/LinuxConnectionProbe.h"
#include "platform/MmModems.h"
#include "platform/MmUssd.h"
#include "platform/NmNetworkLinks.h"
#include "platform/SysfsInterfaceCounters.h"
#include "platform/SystemClock.h"
#include "platform/SystemProcessStarter.h"
#include "platform/XdgDesktopEntries.h"
#include "settings/AppDir.h"
#include "settings/SettingsTakeOver.h"

#include <QApplication>
#include <QDBusConnection>
#include <QProcessEnvironment>


int main(int argc, char *argv[])
{
    // Staying above other windows and the system-wide keys need X11: in a
    // Wayland session with XWayland the meter runs on X11. Without XWayland
    // it runs natively, with the hot keys off.
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && qEnvironmentVariableIsSet("DISPLAY")
        && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Kalvine"));
    // The strip is a tool window; the program ends when the strip unloads.
    app.setQuitOnLastWindowClosed(false);
    app.setWindowIcon(FrmAbout::programIcon());

    const QString programDir = QCoreApplication::applicationDirPath();
    const QString appDir = Settings::appDir(programDir, QProcessEnvironment::systemEnvironment());
    // `kalvine --statistics` shows the running meter's statistics window, or
    // the window alone when no meter runs.
    const bool statistics = app.arguments().contains(QStringLiteral("--statistics"));

    // One meter per settings folder, or every second is charged twice; a
    // second start only brings the running strip to the front.
    InstanceLock lock;
    if (!lock.acquire(appDir)) {
        InstanceLock::askRunning(appDir, statistics ? InstanceLock::Request::Statistics
                                                    : InstanceLock::Request::Activate);
        return 0;
    }
    // The user's settings in a folder the program cannot write are read
    // from there; the balance goes on in the copy it writes.
    DesktopNotifier notifier;
    Settings::tellTakeOver(Settings::takeOver(programDir, appDir), notifier);
    SystemClock clock;
    // Without ModemManager there is no modem, and nothing is priced as roaming.
    MmModems modems(QDBusConnection::systemBus());
    // The applications' names as their menus show them.
    const XdgDesktopEntries desktopEntries;
    if (statistics && !showStatisticsAlone(appDir, clock, lock, modems, &desktopEntries))
        return 0;

    // The real system services, the only ones the program makes; everything
    // below takes them as references.
    LinuxConnectionProbe probe;
    PppDialUp dialUp;
    DesktopShell shell;
    // Without NetworkManager or a system bus nothing is activated there, and
    // the meter counts by routes and interfaces alone.
    NmNetworkLinks links(QDBusConnection::systemBus());
    History history(Settings::historyPath(appDir), clock);

    // Ctrl+Shift+O, D and H from any program: the desktop's portal in a
    // Wayland session, else the X11 keys; where neither works the user is told.
    GlobalKeys hotKeys(QProcessEnvironment::systemEnvironment(), QDBusConnection::sessionBus());
    SysfsInterfaceCounters counters;
    // Without the counting service the meter counts as ever; the
    // Applications page says what to install.
    DbusAppTraffic appTraffic(QDBusConnection::systemBus());
    MeterSession meter({clock, probe, links, counters, dialUp, notifier, history, modems, appTraffic},
                       appDir);
    // Each row keeps the application's name of the day it was booked.
    meter.setAppNames([&desktopEntries, &meter](const QString &appId) {
        const std::optional<DesktopEntry> entry =
            desktopEntries.find(appId, InterfaceLanguage::russian(meter.settings().language));
        return entry ? entry->name : QString();
    });
    // The operator's balance by USSD, through the counted modem.
    MmUssd ussd(QDBusConnection::systemBus());
    OperatorBalance operatorBalance(meter, ussd);
    FrmKalvine strip(meter, {shell, SystemProcessStarter::instance(), &hotKeys,
                             &hotKeys.warning(), &operatorBalance, &desktopEntries});
    // Before anything can wait: a signal during the start still ends the
    // run through the shut-down.
    QuitOnSignal quit([&strip] { strip.closeQuietly(); });
    strip.Form_Load();
    // The X server gone: Qt ends the process with exit(), past the strip's
    // shut-down; the meter's own is made there. Nothing of the windows is
    // touched then, as their display is gone. Set after the load, so that
    // what the files need (the history's database among it) is still there
    // when it runs: exit() undoes what was set up after it first.
    ExitBooking booking([&meter] { meter.unload(false); });
    strip.show();
    strip.activateWindow();
    // A meter that took over from the statistics window alone shows it again.
    if (statistics)
        strip.mnuStat_Click();
    QObject::connect(&lock, &InstanceLock::activationRequested, &strip, [&strip] {
        strip.show();
        strip.raise();
        strip.activateWindow();
    });
    QObject::connect(&lock, &InstanceLock::statisticsRequested, &strip,
                     &FrmKalvine::mnuStat_Click);

    return app.exec();
}
