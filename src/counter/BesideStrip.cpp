/*
 * Makes the placing function for the strip's boxes; each call reads the strip's frame at that
 * moment.
 */
#include "counter/BesideStrip.h"

#include "counter/PlaceBeside.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace Counter {

MessageBox::Place besideStrip(const QWidget *strip)
{
    return [strip](const QSize &outer) {
        const QRect frame = strip->frameGeometry();
        const QScreen *screen = QGuiApplication::screenAt(frame.center());
        if (!screen)
            screen = strip->screen();
        // With no screen, the box opens just below the strip's bottom-left corner, kBesideGap
        // further down.
        if (!screen)
            return frame.bottomLeft() + QPoint(0, 1 + kBesideGap);
        return placeBeside(frame, outer, screen->availableGeometry());
    };
}

} // namespace Counter
