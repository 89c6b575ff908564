// A window's frame pulled wholly into a screen's work area.
#include "values/Placement.h"

#include <QtTest>

class TestPlacement : public QObject
{
    Q_OBJECT

private slots:
    void insideArea_data();
    void insideArea();
};

void TestPlacement::insideArea_data()
{
    // Holds the frame, the work area, and the top-left corner the frame is expected to be moved
    // to.
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("placed");

    // A laptop's 1366x768 with a 40-pixel panel along the bottom.
    const QRect laptop(0, 0, 1366, 728);
    QTest::newRow("inside stays") << QRect(100, 100, 800, 500) << laptop << QPoint(100, 100);
    QTest::newRow("touching every edge stays") << QRect(0, 0, 1366, 728) << laptop << QPoint(0, 0);
    // The right edge 1700 passes 1366, so x = 1366 - 800 = 566. The bottom edge 1000 passes 728,
    // so y = 728 - 500 = 228.
    QTest::newRow("beyond the right and under the panel")
        << QRect(900, 500, 800, 500) << laptop << QPoint(566, 228);
    QTest::newRow("above and left of the screen") << QRect(-50, -20, 300, 200) << laptop
                                                  << QPoint(0, 0);
    QTest::newRow("one pixel over the right edge") << QRect(567, 0, 800, 500) << laptop
                                                   << QPoint(566, 0);
    // A frame larger than the area is set at the area's top-left corner, (0, 0).
    QTest::newRow("larger than the area: its corner inside")
        << QRect(200, 300, 1600, 900) << laptop << QPoint(0, 0);
    // The area spans x 1366 to 3286, so x = 3286 - 600 = 2686, and y is held at the area's top,
    // 30.
    QTest::newRow("second screen to the right, with its panel on top")
        << QRect(3000, 0, 600, 400) << QRect(1366, 30, 1920, 1050) << QPoint(2686, 30);
    // A null QRect as area leaves the frame's corner where it was.
    QTest::newRow("no area known: unchanged") << QRect(-500, 10, 100, 100) << QRect()
                                              << QPoint(-500, 10);
}

void TestPlacement::insideArea()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, area);
    QFETCH(QPoint, placed);
    QCOMPARE(Placement::insideArea(frame, area), placed);
    // Only when the frame fits does the test also check that the placed frame lies wholly inside
    // the area; an oversize frame cannot fit.
    if (area.isValid() && frame.width() <= area.width() && frame.height() <= area.height())
        QVERIFY(area.contains(QRect(placed, frame.size())));
}

QTEST_APPLESS_MAIN(TestPlacement)
#include "TestPlacement.moc"
