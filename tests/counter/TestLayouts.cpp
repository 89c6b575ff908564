/*
 * Checks Layouts::select, which maps the show flags for money, balance and clock to one of eight
 * layouts or to none, and Layouts::apply, which moves those three counters and narrows a window.
 * Strip builds a plain window with four labels placed the way the strip window lays them out at
 * first. apply runs on it, and the resulting width and left edges are checked against a rule
 * derived from the flags, and, for four layouts, against exact twip figures.
 */
#include "counter/Layouts.h"
#include "platform/Twips.h"

#include <QLabel>
#include <QtTest>

namespace {

// It is also the width each shown counter adds to the strip.
constexpr int kCounter = 1245; // width of each counter, in twips

// The strip as the window first lays it out: 4965 by 255 twips, the four counters
// side by side.
struct Strip
{
    // The counters sit side by side at lefts 0, 1245, 2490 and 3735 twips, in the order time,
    // money, balance, clock.
    Strip()
    {
        window.setGeometry(Twips::toPixels(5880), Twips::toPixels(15), Twips::toPixels(4965),
                           Twips::toPixels(255));
        int left = 0;
        for (QLabel *label : {time, money, ostat, tsys}) {
            label->setGeometry(Twips::toPixels(left), 0, Twips::toPixels(kCounter),
                               Twips::toPixels(250));
            left += kCounter;
        }
    }

    QWidget window;
    // Children of window, which deletes them, so the raw pointers need no freeing.
    QLabel *time = new QLabel(&window);
    QLabel *money = new QLabel(&window);
    QLabel *ostat = new QLabel(&window);
    QLabel *tsys = new QLabel(&window);
};

// Whether the strip, as narrowed, shows any of the label.
bool seen(const QLabel *label, const QWidget &window)
{
    // Only the left edge is tested, so a label that starts inside the window counts as seen even
    // if the window cuts it.
    return label->x() < window.width();
}

} // namespace

class TestLayouts : public QObject
{
    Q_OBJECT

private slots:
    void select_data();
    void select();
    void apply_data();
    void apply();
    void knownPlaces_data();
    void knownPlaces();
};

void TestLayouts::select_data()
{
    QTest::addColumn<int>("money");
    QTest::addColumn<int>("ostat");
    QTest::addColumn<int>("tsys");
    QTest::addColumn<int>("layout"); // -1: none

    using Layouts::Layout;
    // Each flag is 0 or 1; any other value gives no layout.
    QTest::newRow("all") << 1 << 1 << 1 << int(Layout::ShowAll);
    QTest::newRow("money and balance") << 1 << 1 << 0 << int(Layout::ShowMO);
    QTest::newRow("money and clock") << 1 << 0 << 1 << int(Layout::ShowMTs);
    QTest::newRow("money") << 1 << 0 << 0 << int(Layout::ShowM);
    QTest::newRow("balance and clock") << 0 << 1 << 1 << int(Layout::ShowOTs);
    QTest::newRow("balance") << 0 << 1 << 0 << int(Layout::ShowO);
    QTest::newRow("clock") << 0 << 0 << 1 << int(Layout::ShowTs);
    QTest::newRow("time alone") << 0 << 0 << 0 << int(Layout::ShowNo);
    // A value of 2, the greyed box, is refused, as a negative value is.
    QTest::newRow("greyed money box") << 2 << 1 << 1 << -1;
    QTest::newRow("greyed clock box") << 0 << 0 << 2 << -1;
    QTest::newRow("negative") << 1 << -1 << 1 << -1;
}

void TestLayouts::select()
{
    QFETCH(int, money);
    QFETCH(int, ostat);
    QFETCH(int, tsys);
    QFETCH(int, layout);

    const std::optional<Layouts::Layout> chosen = Layouts::select(money, ostat, tsys);
    QCOMPARE(chosen ? int(*chosen) : -1, layout);
}

void TestLayouts::apply_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("fixedSize"); // a strip the user cannot resize
    // One row per entry of kRows, each run twice: with a resizable window and with a fixed-size
    // one.
    for (std::size_t i = 0; i < Layouts::kRows.size(); ++i)
        for (const bool fixed : {false, true})
            QTest::addRow("%s%s", Layouts::kRows[i].name, fixed ? " fixed" : "")
                << int(i) << fixed;
}

// Each layout packs the counters it shows from the left in the order time,
// money, balance, clock, parks the others where the narrowed strip cuts them
// off, and touches nothing but the strip's width and the three left edges.
void TestLayouts::apply()
{
    QFETCH(int, row);
    QFETCH(bool, fixedSize);
    const Layouts::Row &r = Layouts::kRows[std::size_t(row)];
    // First checks that the table's layout agrees with what select gives for the row's flags.
    QCOMPARE(Layouts::select(r.money, r.ostat, r.tsys), std::optional<Layouts::Layout>(r.layout));

    Strip strip;
    // setFixedSize sets both the minimum and the maximum size, so a plain resize would be held at
    // the old width; the width check below then fails unless apply handles it.
    if (fixedSize)
        strip.window.setFixedSize(strip.window.size());
    const QRect before = strip.window.geometry();
    Layouts::apply(r.layout, &strip.window, strip.money, strip.ostat, strip.tsys);

    const int shown = r.money + r.ostat + r.tsys;
    // Time plus one counter per shown flag: two shown give 1245 × 3 = 3735; all three give 4995
    // rather than 4980, matching the all row of knownPlaces.
    const int width = shown == 3 ? 4995 : kCounter * (1 + shown);
    QCOMPARE(strip.window.width(), Twips::toPixels(width));
    QCOMPARE(strip.window.height(), before.height());
    QCOMPARE(strip.window.pos(), before.topLeft());
    // Time never moves or changes size.
    QCOMPARE(strip.time->geometry(), QRect(0, 0, Twips::toPixels(kCounter), Twips::toPixels(250)));

    // Shown counters follow time in order: the first shown at 1245, the next at 2490, and so on.
    int next = kCounter;
    const std::pair<QLabel *, int> counters[] = {
        {strip.money, r.money}, {strip.ostat, r.ostat}, {strip.tsys, r.tsys}};
    for (const auto &[label, wanted] : counters) {
        QCOMPARE(label->y(), 0);
        QCOMPARE(label->size(), QSize(Twips::toPixels(kCounter), Twips::toPixels(250)));
        if (wanted) {
            QCOMPARE(label->x(), Twips::toPixels(next));
            QVERIFY(seen(label, strip.window));
            // right() is x + width − 1, so a value below the window width means the counter lies
            // wholly inside.
            QVERIFY(label->geometry().right() < strip.window.width());
            next += kCounter;
        } else {
            // A counter that is not shown only has to start at or past the right edge; knownPlaces
            // checks its exact place for some layouts.
            QVERIFY2(!seen(label, strip.window), "a counter not chosen must be parked");
        }
    }
}

void TestLayouts::knownPlaces_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<QList<int>>("geometry"); // width, money, balance, clock left

    using Layouts::Layout;
    // With only the clock shown, it moves to 1245, while money and balance are parked at 2490 and
    // 3735, at or past the 2490 edge.
    QTest::newRow("all") << int(Layout::ShowAll) << QList<int>{4995, 1245, 2490, 3735};
    QTest::newRow("clock only") << int(Layout::ShowTs) << QList<int>{2490, 2490, 3735, 1245};
    QTest::newRow("time alone") << int(Layout::ShowNo) << QList<int>{1245, 1245, 2490, 3735};
    QTest::newRow("balance and clock")
        << int(Layout::ShowOTs) << QList<int>{3735, 3735, 1245, 2490};
}

// Exact places for the layouts people ask about, parked places included.
void TestLayouts::knownPlaces()
{
    QFETCH(int, layout);
    QFETCH(QList<int>, geometry);

    Strip strip;
    Layouts::apply(Layouts::Layout(layout), &strip.window, strip.money, strip.ostat, strip.tsys);
    // Read back in twips with fromPixels, so the figures match the table only if the conversion
    // gives back these values.
    QCOMPARE((QList<int>{Twips::fromPixels(strip.window.width()),
                         Twips::fromPixels(strip.money->x()), Twips::fromPixels(strip.ostat->x()),
                         Twips::fromPixels(strip.tsys->x())}),
             geometry);
}

QTEST_MAIN(TestLayouts)
#include "TestLayouts.moc"
