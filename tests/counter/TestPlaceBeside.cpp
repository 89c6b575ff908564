// A box opened from the strip goes beside it, never over it: below, or
// above when the strip is near the bottom, always on the strip's screen.
#include "counter/PlaceBeside.h"

#include <QtTest>

// Data-driven test: each row gives the strip's rectangle, the box's size, the screen's free area
// and the top-left point placeBeside must return.
class TestPlaceBeside : public QObject
{
    Q_OBJECT

private slots:
    void beside_data();
    void beside();
};

void TestPlaceBeside::beside_data()
{
    QTest::addColumn<QRect>("strip");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("place");
    // A laptop's free area under a panel 28 px high, and a strip of 332x17.
    const QRect laptop(0, 0, 1366, 740);
    const QSize box(300, 120);
    // Below means the strip's top plus its height plus a 4 px gap, so 1 + 17 + 4 = 22, with the
    // left edges kept equal.
    QTest::newRow("below, left edges in line")
        << QRect(392, 1, 332, 17) << box << laptop << QPoint(392, 22);
    // Above puts the box's bottom 4 px over the strip: 720 - 120 - 4 = 596.
    QTest::newRow("near the bottom: above")
        << QRect(392, 720, 332, 17) << box << laptop << QPoint(392, 596);
    // 599 + 17 + 4 = 620, and 620 + 120 = 740 fills the free area exactly.
    QTest::newRow("just room below") << QRect(392, 599, 332, 17) << box << laptop
                                     << QPoint(392, 620);
    // 600 + 21 + 120 = 741 overflows by one, so the box goes above: 600 - 124 = 476.
    QTest::newRow("a pixel short below: above")
        << QRect(392, 600, 332, 17) << box << laptop << QPoint(392, 476);
    // x is pulled back to 1366 - 300 = 1066.
    QTest::newRow("at the right edge: moved in")
        << QRect(1200, 1, 332, 17) << box << laptop << QPoint(1066, 22);
    QTest::newRow("partly off the left edge: moved in")
        << QRect(-50, 300, 332, 17) << box << laptop << QPoint(0, 321);
    QTest::newRow("partly above the top edge: below")
        << QRect(392, -10, 332, 17) << box << laptop << QPoint(392, 11);
    QTest::newRow("a screen right of another, at its bottom")
        << QRect(2000, 1030, 332, 17) << box << QRect(1366, 0, 1920, 1050)
        << QPoint(2000, 906);
    QTest::newRow("a screen below another: its own edges")
        << QRect(100, 790, 332, 17) << box << QRect(0, 768, 1024, 768) << QPoint(100, 811);
    // Below has 600 - 271 = 329 px and above 246, so the box goes below and is lifted until its
    // bottom meets 600, giving y 200.
    QTest::newRow("room on neither side: the larger, on the screen")
        << QRect(100, 250, 332, 17) << QSize(300, 400) << QRect(0, 0, 800, 600)
        << QPoint(100, 200);
    QTest::newRow("wider than the screen: its left edge")
        << QRect(100, 1, 332, 17) << QSize(900, 100) << QRect(0, 0, 800, 600) << QPoint(0, 22);
}

void TestPlaceBeside::beside()
{
    QFETCH(QRect, strip);
    QFETCH(QSize, box);
    QFETCH(QRect, screen);
    QFETCH(QPoint, place);
    QCOMPARE(Counter::placeBeside(strip, box, screen), place);
}

QTEST_APPLESS_MAIN(TestPlaceBeside)
#include "TestPlaceBeside.moc"
