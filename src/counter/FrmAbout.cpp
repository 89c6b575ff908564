#include "counter/FrmAbout.h"

#include "platform/Fonts.h"
#include "platform/KeptInWorkArea.h"
#include "platform/Twips.h"

#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

// The icons live in a static library, whose resources nothing else would
// pull into the program: registering them here keeps them linked in. Outside
// any namespace, as Q_INIT_RESOURCE needs.
static void initIconResources()
{
    static bool registered = false;
    if (!registered) {
        Q_INIT_RESOURCE(kalvine);
        registered = true;
    }
}

namespace {

constexpr int kIconSizes[] = {32, 48, 64, 128, 256};

QString iconPath(int size)
{
    return QStringLiteral(":/icons/kalvine-%1.png").arg(size);
}

QRect twips(int left, int top, int width, int height)
{
    return QRect(Twips::toPixels(left), Twips::toPixels(top), Twips::toPixels(width),
                 Twips::toPixels(height));
}

} // namespace

FrmAbout::FrmAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    initIconResources();
    setObjectName(QStringLiteral("FrmAbout"));
    new KeptInWorkArea(this);
    setWindowTitle(QStringLiteral("About Kalvine"));
    setFont(Fonts::sans(8.25));
    setFixedSize(Twips::toPixels(3945), Twips::toPixels(1245));

    Img1 = new QLabel(this);
    Img1->setObjectName(QStringLiteral("Img1"));
    Img1->setGeometry(twips(120, 270, 480, 480));
    Img1->setAlignment(Qt::AlignCenter);
    Img1->setPixmap(iconPixmap(32));

    Lbl1 = new QLabel(QStringLiteral("Kalvine 1.01"), this);
    Lbl1->setObjectName(QStringLiteral("Lbl1"));
    Lbl1->setGeometry(twips(810, 120, 1965, 465));
    Lbl1->setFont(Fonts::serif(13.5, true, true));
    Lbl1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    Lbl2 = new QLabel(QStringLiteral("© Kalvine developers\nGPL-3.0-or-later"), this);
    Lbl2->setObjectName(QStringLiteral("Lbl2"));
    Lbl2->setGeometry(twips(810, 720, 1665, 465));
    Lbl2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    CmdOK = new QPushButton(QStringLiteral("OK"), this);
    CmdOK->setObjectName(QStringLiteral("CmdOK"));
    CmdOK->setGeometry(twips(2880, 780, 1005, 330));
    CmdOK->setDefault(true);
    connect(CmdOK, &QPushButton::clicked, this, &QWidget::close);

    // OK, the close box and Esc all end in done(), which hides the window.
    connect(this, &QDialog::finished, this, &FrmAbout::closed);
}

// Read as the PNG it is: an image reader left to guess the format would load
// every image plugin of the system into the resident meter.
QPixmap FrmAbout::iconPixmap(int size)
{
    initIconResources();
    QImageReader reader(iconPath(size), "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

QIcon FrmAbout::programIcon()
{
    initIconResources();
    QIcon icon;
    for (int size : kIconSizes)
        icon.addPixmap(iconPixmap(size));
    return icon;
}
