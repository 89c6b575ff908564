#include "app/QuitOnSignal.h"
#include "counter/FrmKalvine.h"
#include "options/FrmOptions.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Kalvine"));

    FrmKalvine strip;
    if (strip.Options->Language == 1)
        strip.Options->Ru();
    else
        strip.Options->En();
    strip.RE();
    strip.show();

    QuitOnSignal quit([&] {
        strip.close();
        app.quit();
    });
    return app.exec();
}
