#include "app/QuitOnSignal.h"
#include "counter/FrmAbout.h"
#include "counter/FrmKalvine.h"
#include "platform/InstanceLock.h"
#include "platform/XInputHotKeys.h"
#include "settings/AppDir.h"

#include <QApplication>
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

    const QString appDir = Settings::appDir(QCoreApplication::applicationDirPath(),
                                            QProcessEnvironment::systemEnvironment());
    // One meter per settings folder, or every second is charged twice; a
    // second start only brings the running strip to the front.
    InstanceLock lock;
    if (!lock.acquire(appDir)) {
        InstanceLock::askRunningToActivate(appDir);
        return 0;
    }

    // Ctrl+Shift+O, D and H from any program; without X11 they are off.
    XInputHotKeys hotKeys;
    if (!hotKeys.available())
        qWarning("Kalvine: no X11 display to watch the keyboard on: the Ctrl+Shift hot keys are off.");
    FrmKalvine::Platform platform;
    platform.hotKeys = &hotKeys;
    FrmKalvine strip(platform);
    strip.Form_Load(appDir);
    strip.show();
    strip.activateWindow();
    QObject::connect(&lock, &InstanceLock::activationRequested, &strip, [&strip] {
        strip.show();
        strip.raise();
        strip.activateWindow();
    });

    QuitOnSignal quit([&strip] { strip.closeQuietly(); });
    return app.exec();
}
