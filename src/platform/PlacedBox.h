#pragma once

#include <QMessageBox>

#include <functional>

// A message box that opens where a function of its outer size says rather
// than over its parent. Its size is known only as it shows, and its frame
// only once the window manager has framed it: until then a title bar is
// reckoned in, and the box is placed again whenever its outer size turns
// out other than the one it was placed for.
class PlacedBox : public QMessageBox
{
public:
    using Place = std::function<QPoint(const QSize &outer)>;

    // Without place the box opens where Qt puts it.
    PlacedBox(Icon icon, const QString &title, const QString &text, StandardButtons buttons,
              QWidget *parent, Place place);

protected:
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QSize outerSize() const;
    void placeFor(const QSize &outer);
    void follow();

    Place m_place;
    QSize m_placedFor;
};
