#include "counter/FrmKalvine.h"

#include "options/FrmOptions.h"
#include "platform/Fonts.h"
#include "platform/Twips.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTimer>

namespace {

QLabel *counterLabel(QWidget *strip, const char *name, int left, bool bold)
{
    auto *label = new QLabel(strip);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(Twips::toPixels(left), 0, Twips::toPixels(1245), Twips::toPixels(250));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setLineWidth(1);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(Fonts::sans(8.25, bold));
    label->setAutoFillBackground(true);
    FrmKalvine::SetBackColor(label, FrmKalvine::CounterBackColor());
    return label;
}

QAction *menuEntry(QMenu *menu, const char *name, const QString &caption)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

FrmKalvine::FrmKalvine(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FrmKalvine"));
    setFont(Fonts::sans(8.25));
    setFixedSize(Twips::toPixels(4965), Twips::toPixels(255));
    move(Twips::toPixels(5880), Twips::toPixels(15));

    LblTime = counterLabel(this, "LblTime", 0, true);
    QPalette blueText = LblTime->palette();
    blueText.setColor(QPalette::WindowText, QColor(0, 0, 255));
    LblTime->setPalette(blueText);
    LblMoney = counterLabel(this, "LblMoney", 1245, true);
    LblMoney->setToolTip(QStringLiteral("Счетчик денежных затрат"));
    LblOstat = counterLabel(this, "LblOstat", 2490, true);
    LblOstat->setToolTip(QStringLiteral("Счетчик денежного остатка"));
    LblTsys = counterLabel(this, "LblTsys", 3735, false);
    LblTsys->setToolTip(QStringLiteral("Системное время"));

    mnuMenu = new QMenu(this);
    mnuMenu->setObjectName(QStringLiteral("mnuMenu"));
    mnuOptions = menuEntry(mnuMenu, "mnuOptions", QStringLiteral("&Опции"));
    mnuOtkl = menuEntry(mnuMenu, "mnuOtkl", QStringLiteral("О&тключиться"));
    QMenu *help = mnuMenu->addMenu(QStringLiteral("&Помощь"));
    mnuHelp = help->menuAction();
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuIndex = menuEntry(help, "mnuIndex", QStringLiteral("Справка"));
    mnuAbout = menuEntry(help, "mnuAbout", QStringLiteral("О программе"));
    mnuSep1 = mnuMenu->addSeparator();
    mnuSep1->setObjectName(QStringLiteral("mnuSep1"));
    mnuExit = menuEntry(mnuMenu, "mnuExit", QStringLiteral("&Выход         Esc"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(40);
    Timer2->start();

    Options = new FrmOptions(this);
}

QColor FrmKalvine::CounterBackColor()
{
    return QColor(192, 192, 255);
}

void FrmKalvine::SetBackColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, color);
    label->setPalette(palette);
}

void FrmKalvine::RE()
{
    LblTime->setText(Options->Language == 1 ? QStringLiteral("Ожидание...")
                                            : QStringLiteral("Wait..."));
}

void FrmKalvine::RE1()
{
    LblTime->setText(Options->Language == 1 ? QStringLiteral("Настройка")
                                            : QStringLiteral("Adjustment"));
}
