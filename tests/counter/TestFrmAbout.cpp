// The About window: a fixed dialog with a close box only, the icon, the
// name and version and the authors, the same in every language; OK, the
// close box and Esc hide it and say so, and it shows again.
#include "counter/FrmAbout.h"
#include "platform/Twips.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// Each slot works on a fresh FrmAbout from init, and cleanup removes it, so no test sees a window
// that an earlier one showed, closed or hid.
class TestFrmAbout : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init and cleanup around every data row too, so each row of widgets and closing
    // gets its own dialog.
    void init() { m_about = new FrmAbout; }
    void cleanup()
    {
        // This is the only delete of the dialog: closing checks that the window outlives its close
        // and any deferred delete.
        delete m_about;
        m_about = nullptr;
    }
    void fixedDialogWithCloseBoxOnly();
    void widgets_data();
    void widgets();
    void textsFitTheirLabels();
    void icon();
    void programIconInEverySize();
    void closing_data();
    void closing();
    void screenshot();

private:
    // Created without a parent, so only cleanup frees it.
    FrmAbout *m_about = nullptr;
};

void TestFrmAbout::fixedDialogWithCloseBoxOnly()
{
    QCOMPARE(m_about->windowTitle(), QStringLiteral("About Kalvine"));
    const Qt::WindowFlags flags = m_about->windowFlags();
    // Masking with WindowType_Mask leaves only the window type, so this checks for Dialog exactly
    // and ignores the hint bits tested below.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    // CustomizeWindowHint turns off the default title-bar buttons, so only the hints set alongside
    // it appear; the close box is the one kept.
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowStaysOnTopHint));
    // With equal minimum and maximum sizes the user cannot resize the window; the figures are
    // twips, converted with the same Twips helper the other checks use.
    const QSize size(Twips::toPixels(3945), Twips::toPixels(1245));
    QCOMPARE(m_about->minimumSize(), size);
    QCOMPARE(m_about->maximumSize(), size);
    // The window system places it.
    QVERIFY(!m_about->testAttribute(Qt::WA_Moved));
    // The window must survive its close, because closing shows the same object again.
    QVERIFY(!m_about->testAttribute(Qt::WA_DeleteOnClose));
    // Non-modal, so the rest of the program stays usable while it is open.
    QVERIFY(!m_about->isModal());
}

void TestFrmAbout::widgets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("text");
    // Places are twips as x, y, width and height; the icon row expects empty text because the icon
    // is a pixmap, not text.
    QTest::newRow("icon") << "Img1" << QRect(120, 270, 480, 480) << "";
    QTest::newRow("name and version") << "Lbl1" << QRect(810, 120, 1965, 465) << "Kalvine 1.01";
    QTest::newRow("authors") << "Lbl2" << QRect(810, 720, 1665, 465)
                             << "© Kalvine developers\nGPL-3.0-or-later";
    QTest::newRow("OK") << "CmdOK" << QRect(2880, 780, 1005, 330) << "OK";
}

void TestFrmAbout::widgets()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    // Found by object name, so a renamed widget fails at the null check rather than at a wrong
    // comparison.
    auto *widget = m_about->findChild<QWidget *>(name);
    QVERIFY(widget);
    // A direct child, so its geometry is measured from the dialog itself.
    QCOMPARE(widget->parentWidget(), m_about);
    QCOMPARE(widget->geometry(),
             QRect(Twips::toPixels(place.x()), Twips::toPixels(place.y()),
                   Twips::toPixels(place.width()), Twips::toPixels(place.height())));
    // Any widget that is not a label is taken to be a push button; the cast would be null for any
    // other kind.
    if (auto *label = qobject_cast<QLabel *>(widget))
        QCOMPARE(label->text(), text);
    else
        QCOMPARE(qobject_cast<QPushButton *>(widget)->text(), text);
}

// The window cannot grow, so each text must fit the place it is given.
void TestFrmAbout::textsFitTheirLabels()
{
    for (QLabel *label : {m_about->Lbl1, m_about->Lbl2}) {
        // sizeHint is the room the label asks for with its current font and text, so a longer text
        // or a larger font that overflows fails here.
        const QSize needed = label->sizeHint();
        QVERIFY2(needed.width() <= label->width() && needed.height() <= label->height(),
                 qPrintable(QStringLiteral("%1 needs %2 x %3")
                                .arg(label->objectName())
                                .arg(needed.width())
                                .arg(needed.height())));
    }
    // Strictly less than the width, so the button keeps some room beside its text.
    QVERIFY(m_about->CmdOK->fontMetrics().horizontalAdvance(m_about->CmdOK->text())
            < m_about->CmdOK->width());
}

void TestFrmAbout::icon()
{
    const QPixmap pixmap = m_about->Img1->pixmap();
    QVERIFY(!pixmap.isNull());
    QCOMPARE(pixmap.size(), QSize(32, 32));
    // Drawn, not blank: the corners are clear and the middle is not.
    const QImage image = pixmap.toImage();
    // A fully transparent corner at (0, 0) and a fully opaque centre at (16, 16) rule out both an
    // empty pixmap and a solid square.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(16, 16)), 255);
}

void TestFrmAbout::programIconInEverySize()
{
    const QIcon icon = FrmAbout::programIcon();
    QVERIFY(!icon.isNull());
    // availableSizes lists the sizes the icon actually holds, so each size must be a real entry
    // and not one scaled on request.
    for (int size : {32, 48, 64, 128, 256}) {
        QVERIFY2(icon.availableSizes().contains(QSize(size, size)), qPrintable(QString::number(size)));
        // Each resource file must hold an image of exactly the size its name gives.
        const QImage image = QImage(QStringLiteral(":/icons/kalvine-%1.png").arg(size));
        QCOMPARE(image.size(), QSize(size, size));
    }
}

void TestFrmAbout::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("OK") << "OK";
    QTest::newRow("close box") << "close box";
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("Enter") << "Enter";
}

void TestFrmAbout::closing()
{
    QFETCH(QString, how);
    // The spy counts across both rounds: before each close it must hold round − 1 signals, and
    // after it round.
    QSignalSpy closed(m_about, &FrmAbout::closed);
    // QPointer becomes null if the window is deleted, which the check after the deferred deletes
    // relies on.
    QPointer<FrmAbout> about = m_about;
    // Twice: the same window shows again after it was closed.
    for (int round = 1; round <= 2; ++round) {
        m_about->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_about));
        QCOMPARE(closed.count(), round - 1);
        // Any row other than the first three is Enter: Return sent to the dialog must close it as
        // the other three do.
        if (how == QLatin1String("OK"))
            QTest::mouseClick(m_about->CmdOK, Qt::LeftButton);
        else if (how == QLatin1String("close box"))
            QVERIFY(m_about->close());
        else if (how == QLatin1String("Esc"))
            QTest::keyClick(m_about, Qt::Key_Escape);
        else
            QTest::keyClick(m_about, Qt::Key_Return);
        QVERIFY(!m_about->isVisible());
        QCOMPARE(closed.count(), round);
        // Runs any deleteLater the close queued, so a window that deleted itself would be gone
        // before the check below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(about);
    }
}

void TestFrmAbout::screenshot()
{
    m_about->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_about));
    // KALVINE_BUILD_DIR is a string literal joined to the file name at compile time; a failed save
    // fails the test.
    QVERIFY(m_about->grab().save(QStringLiteral(KALVINE_BUILD_DIR "/about.png")));
}

QTEST_MAIN(TestFrmAbout)
#include "TestFrmAbout.moc"
