#include "platform/KeptInWorkArea.h"

#include "platform/WindowFrame.h"
#include "values/Placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>

namespace {

// When a window that just opened is looked at again, in milliseconds.
constexpr int kSettling[] = {50, 200, 500, 1000};

} // namespace

KeptInWorkArea::KeptInWorkArea(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    window->installEventFilter(this);
}

bool KeptInWorkArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
            m_pulledFor = {};
            pullIn();
            // The manager frames and places the window a moment after it is
            // shown, and says nothing Qt passes on when the frame comes:
            // looked at again while it opens.
            for (int ms : kSettling)
                QTimer::singleShot(ms, this, [this] {
                    if (m_window->isVisible())
                        pullIn();
                });
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // The frame came: pulled in once more for its true size.
            if (m_window->isVisible() && m_pulledFor.isValid() && outerSize() != m_pulledFor)
                pullIn();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

QSize KeptInWorkArea::outerSize() const
{
    const QSize framed = m_window->frameGeometry().size();
    if (framed != m_window->size() || m_window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return framed;
    return framed + QSize(0, m_window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, m_window));
}

void KeptInWorkArea::pullIn()
{
    m_pulledFor = outerSize();
    // Framed, the frame as the server has it; else the frame reckoned.
    const std::optional<QRect> framed = WindowFrame::framed(m_window);
    const QPoint corner = m_window->isVisible() ? WindowFrame::topLeft(m_window) : m_window->pos();
    const QRect frame = framed ? *framed : QRect(corner, m_pulledFor);
    const QScreen *screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = m_window->screen();
    if (!screen)
        return;
    const QPoint placed = Placement::insideArea(frame, screen->availableGeometry());
    if (placed != frame.topLeft())
        m_window->move(corner + placed - frame.topLeft());
}
