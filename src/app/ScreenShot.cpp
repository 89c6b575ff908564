// kalvine-shot FILE.png: saves the whole screen of $DISPLAY, so the headless
// run can show what the meter looks like.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: kalvine-shot FILE.png\n";
        return 2;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || !screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        QTextStream(stderr) << "kalvine-shot: could not save " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
