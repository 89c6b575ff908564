// The floor of our toolkit: the least a Qt 6 Widgets strip costs. A frameless
// tool window above all others with four labels side by side, of the meter's
// size, and a one-second timer that rewrites the clock label. Nothing else:
// no settings, no log, no menu, no keyboard listener.
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTime>
#include <QTimer>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    QWidget strip(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // 4965 x 255 twips, as the meter's strip.
    strip.setFixedSize(331, 17);
    strip.move(40, 20);
    auto *row = new QHBoxLayout(&strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QLabel *clock = nullptr;
    for (const char *text : {"00:00:00", "0.00", "100.00", "00:00:00"}) {
        clock = new QLabel(QString::fromLatin1(text), &strip);
        clock->setAlignment(Qt::AlignCenter);
        clock->setFrameShape(QFrame::Panel);
        clock->setFrameShadow(QFrame::Sunken);
        row->addWidget(clock);
    }

    QTimer tick;
    tick.setInterval(1000);
    QObject::connect(&tick, &QTimer::timeout, clock, [clock] {
        clock->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    });
    tick.start();

    strip.show();
    return app.exec();
}
