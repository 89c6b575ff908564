#include "app/QuitOnSignal.h"
#include "counter/FrmKalvine.h"
#include "settings/AppDir.h"

#include <QApplication>
#include <QProcessEnvironment>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Kalvine"));
    // The strip is a tool window; the program ends when the strip unloads.
    app.setQuitOnLastWindowClosed(false);

    FrmKalvine strip;
    strip.Form_Load(Settings::appDir(QCoreApplication::applicationDirPath(),
                                     QProcessEnvironment::systemEnvironment()));
    strip.show();
    strip.activateWindow();

    QuitOnSignal quit([&strip] { strip.closeQuietly(); });
    return app.exec();
}
