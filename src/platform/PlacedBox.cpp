#include "platform/PlacedBox.h"

#include <QStyle>

#include <utility>

PlacedBox::PlacedBox(Icon icon, const QString &title, const QString &text,
                     StandardButtons buttons, QWidget *parent, Place place)
    : QMessageBox(icon, title, text, buttons, parent)
    , m_place(std::move(place))
{
}

// The box takes its size in its own showEvent, before it is mapped: placed
// then, it never shows first where Qt would have put it.
void PlacedBox::showEvent(QShowEvent *event)
{
    QMessageBox::showEvent(event);
    placeFor(outerSize());
}

void PlacedBox::moveEvent(QMoveEvent *event)
{
    QMessageBox::moveEvent(event);
    follow();
}

void PlacedBox::resizeEvent(QResizeEvent *event)
{
    QMessageBox::resizeEvent(event);
    follow();
}

QSize PlacedBox::outerSize() const
{
    const QSize framed = frameGeometry().size();
    if (framed != size())
        return framed;
    return size() + QSize(0, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
}

void PlacedBox::placeFor(const QSize &outer)
{
    if (!m_place)
        return;
    m_placedFor = outer;
    // A window's position is its frame's.
    move(m_place(outer));
}

// A box the user moved keeps its outer size and stays where they put it.
void PlacedBox::follow()
{
    if (isVisible() && m_placedFor.isValid() && outerSize() != m_placedFor)
        placeFor(outerSize());
}
