#pragma once

#include <QObject>
#include <QSize>

class QWidget;

// Keeps a window of ours wholly inside the work area of the screen it is on
// whenever it opens: a place stored on a larger monitor, or one the window
// manager would leave under a panel, is pulled in, title bar and Close
// included. Its frame is known only once the window manager has framed it:
// until then a title bar is reckoned in, and the window is pulled in again
// when its frame turns out other than the one reckoned and a few times in
// its first second. Where the user moves it afterwards is theirs.
class KeptInWorkArea : public QObject
{
public:
    // Watches window, which owns the keeper.
    explicit KeptInWorkArea(QWidget *window);

    // Pulls the window in now, as it stands.
    void pullIn();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSize outerSize() const;

    QWidget *m_window;
    QSize m_pulledFor;
};
