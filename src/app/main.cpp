#include "app/QuitOnSignal.h"
#include "counter/FrmKalvine.h"
#include "platform/InstanceLock.h"
#include "settings/AppDir.h"

#include <QApplication>
#include <QProcessEnvironment>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Kalvine"));
    // The strip is a tool window; the program ends when the strip unloads.
    app.setQuitOnLastWindowClosed(false);

    const QString appDir = Settings::appDir(QCoreApplication::applicationDirPath(),
                                            QProcessEnvironment::systemEnvironment());
    // One meter per settings folder, or every second is charged twice; a
    // second start only brings the running strip to the front.
    InstanceLock lock;
    if (!lock.acquire(appDir)) {
        InstanceLock::askRunningToActivate(appDir);
        return 0;
    }

    FrmKalvine strip;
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
