// kalvine-shot FILE.png [X Y WIDTH HEIGHT]: saves the whole screen of
// $DISPLAY, or only that rectangle of it, so the headless run can show what
// the meter looks like and tools/screenshots.sh can picture single windows.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 6) {
        QTextStream(stderr) << "usage: kalvine-shot FILE.png [X Y WIDTH HEIGHT]\n";
        return 2;
    }
    // The whole screen is -1 wide and high from 0,0.
    int rect[4] = {0, 0, -1, -1};
    for (int i = 0; argc == 6 && i < 4; ++i) {
        bool ok = false;
        rect[i] = QString::fromLocal8Bit(argv[i + 2]).toInt(&ok);
        if (!ok || (i >= 2 && rect[i] <= 0)) {
            QTextStream(stderr) << "kalvine-shot: not a position or a size: " << argv[i + 2] << "\n";
            return 2;
        }
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen
        || !screen->grabWindow(0, rect[0], rect[1], rect[2], rect[3])
                .save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        QTextStream(stderr) << "kalvine-shot: could not save " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
