#pragma once

#include <QDialog>

class QIcon;
class QLabel;
class QPushButton;

// The About window: the program's icon, name and version, and its authors
// and licence. Its texts are the same in every language. Closing it, by OK,
// the close box or Esc, only hides it, so the strip keeps one instance and
// shows it again. Widgets are public for the tests.
class FrmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit FrmAbout(QWidget *parent = nullptr);

    // The program's icon in every size it comes in, for the windows and the
    // desktop's task list.
    static QIcon programIcon();
    // The icon at one of its sizes (32, 48, 64, 128, 256).
    static QPixmap iconPixmap(int size);

    QLabel *Img1;  // the icon, 32 by 32 pixels
    QLabel *Lbl1;  // name and version
    QLabel *Lbl2;  // authors and licence
    QPushButton *CmdOK;

signals:
    // The window was closed and is hidden now.
    void closed();
};
