#include "app/QuitOnSignal.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Kalvine"));

    QLabel strip(QStringLiteral("Kalvine"));
    strip.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    strip.show();

    QuitOnSignal quit([&] {
        strip.close();
        app.quit();
    });
    return app.exec();
}
