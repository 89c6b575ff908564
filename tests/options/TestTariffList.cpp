// The tariff list as the user works it: Ins builds a line from the six
// fields, ticks choose the tariff in force and load it into the fields, Del
// removes the highlighted line; and as the settings file fills it.
#include "options/FrmOptions.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionViewItem>
#include "../support/FakeProcessStarter.h"

#include <QtTest>

#include <memory>

namespace {

// Lines in the list's own form, hours and minutes to two digits, then the price; kNight spans
// midnight.
const QString kNight = QStringLiteral("20:00 - 08:00   016,70");
const QString kDay = QStringLiteral("08:00 - 20:00   020,03");
const QString kEvening = QStringLiteral("18:00 - 23:00   012,50");

} // namespace

// Works the options dialog's tariff list through clicks on its check boxes, Ins and Del, and
// through the calls the settings file fill makes; each test gets a freshly shown dialog.
class TestTariffList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void insBuildsTheLineFromTheFields_data();
    void insBuildsTheLineFromTheFields();
    void insTwiceAddsOneLine();
    void tickingTheSecondLineUnticksTheFirst();
    void clickingTheTickedLineKeepsIt();
    void delTwiceWithoutANewHighlightRemovesOneLine();
    void delOnAnEmptyListDoesNothing();
    void tickFromFileKeepsTwoStoredTicks();
    void findTickedTariff_data();
    void findTickedTariff();
    void handEditedLinesPutOnlyDigitsIntoTheFields_data();
    void handEditedLinesPutOnlyDigitsIntoTheFields();

private:
    // The six fields in the order Ins reads them: start HH and MM, end HH and MM, then the two
    // parts of the price.
    QList<QLineEdit *> tariffFields() const
    {
        return {m_options->TxtT1h, m_options->TxtT1m,    m_options->TxtT2h,
                m_options->TxtT2m, m_options->TxtTarRub, m_options->TxtTarKop};
    }
    void typeFields(const QStringList &values);
    void clickTick(int row);
    void highlight(int row);
    // As the settings file's list fill does it: the stored tick first, then
    // the line, then the tick.
    void fill(const QString &line, qint16 storedTick);
    QList<Qt::CheckState> ticks() const;

    // Given to the dialog so nothing can start a real process.
    FakeProcessStarter m_starter;

    std::unique_ptr<FrmOptions> m_options;
};

void TestTariffList::init()
{
    m_options = std::make_unique<FrmOptions>(m_starter);
    m_options->show();
    // Waits for exposure so that item rectangles, and with them the click positions, are real.
    QVERIFY(QTest::qWaitForWindowExposed(m_options.get()));
}

void TestTariffList::cleanup()
{
    m_options.reset();
}

void TestTariffList::typeFields(const QStringList &values)
{
    const QList<QLineEdit *> fields = tariffFields();
    for (int i = 0; i < 6; ++i) {
        // Focus first so the keys reach this field, and selectAll so typing replaces the field's
        // old text.
        fields[i]->setFocus();
        fields[i]->selectAll();
        QTest::keyClicks(fields[i], values[i]);
    }
}

void TestTariffList::clickTick(int row)
{
    QListWidget *list = m_options->LstSpis;
    // Builds the style option the list's item delegate would use, so the style reports where this
    // row's check box is actually drawn.
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.rect = list->visualItemRect(list->item(row));
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = list->item(row)->text();
    option.checkState = list->item(row)->checkState();
    const QRect box =
        list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QVERIFY(!box.isEmpty());
    // A click on the check box itself toggles the tick; a click elsewhere in the row would only
    // select it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
}

void TestTariffList::highlight(int row)
{
    QListWidget *list = m_options->LstSpis;
    const QRect place = list->visualItemRect(list->item(row));
    // A point 10 pixels inside the row's right end, away from the check box, selects the row
    // without touching its tick.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(place.right() - 10, place.center().y()));
    QCOMPARE(list->selectedItems(), QList<QListWidgetItem *>{list->item(row)});
}

void TestTariffList::fill(const QString &line, qint16 storedTick)
{
    // Set before the line is added, so that the tick which follows is handled as coming from the
    // file.
    m_options->TickFromFile = storedTick;
    m_options->AddTariffLine(line);
    if (storedTick == 1)
        m_options->LstSpis->item(m_options->LstSpis->count() - 1)->setCheckState(Qt::Checked);
}

QList<Qt::CheckState> TestTariffList::ticks() const
{
    QList<Qt::CheckState> states;
    for (int i = 0; i < m_options->LstSpis->count(); ++i)
        states.append(m_options->LstSpis->item(i)->checkState());
    return states;
}

void TestTariffList::insBuildsTheLineFromTheFields_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("line");
    // "8,0,20,0,20,3" becomes kDay: hours and minutes padded to two digits, the first price part
    // to three, the second to two.
    QTest::newRow("day tariff") << QStringList{"8", "0", "20", "0", "20", "3"} << kDay;
    // Kopecks "5" become "05", never "50".
    QTest::newRow("kopecks 5 take two digits")
        << QStringList{"20", "0", "8", "0", "16", "5"} << "20:00 - 08:00   016,05";
    // The same start and end hour are accepted.
    QTest::newRow("no range check") << QStringList{"23", "0", "23", "0", "1", "0"}
                                    << "23:00 - 23:00   001,00";
}

// The new line comes last, unticked, whatever its order by text; the line in
// force and the highlight stay as they were.
void TestTariffList::insBuildsTheLineFromTheFields()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, line);
    // A ticked line with the highlight on it, both of which Ins must leave in place.
    fill(QStringLiteral("23:30 - 23:45   999,99"), 1);
    highlight(0);
    typeFields(typed);
    QTest::mouseClick(m_options->CmdAdd, Qt::LeftButton);
    QCOMPARE(m_options->TariffCount(), qint16(2));
    QCOMPARE(m_options->LstSpis->item(1)->text(), line);
    QCOMPARE(ticks(), (QList<Qt::CheckState>{Qt::Checked, Qt::Unchecked}));
    // CurrentTariffLine takes the new line's text, though the tick stays on row 0.
    QCOMPARE(m_options->CurrentTariffLine, line);
    QCOMPARE(m_options->LstSpis->currentRow(), 0);
}

void TestTariffList::insTwiceAddsOneLine()
{
    typeFields({"8", "0", "20", "0", "20", "3"});
    QTest::mouseClick(m_options->CmdAdd, Qt::LeftButton);
    // The second Ins with unchanged fields adds no second line.
    QTest::mouseClick(m_options->CmdAdd, Qt::LeftButton);
    QCOMPARE(m_options->TariffCount(), qint16(1));
    QCOMPARE(m_options->LstSpis->item(0)->text(), kDay);
}

void TestTariffList::tickingTheSecondLineUnticksTheFirst()
{
    m_options->AddTariffLine(kNight);
    m_options->AddTariffLine(kDay);
    // Ticking row 0 loads it into the fields, so building from them gives kNight back.
    clickTick(0);
    QCOMPARE(ticks(), (QList<Qt::CheckState>{Qt::Checked, Qt::Unchecked}));
    QCOMPARE(m_options->BuildTariffLine(), kNight);
    // Ticking row 1 unticks row 0: only one line is ticked at a time.
    clickTick(1);
    QCOMPARE(ticks(), (QList<Qt::CheckState>{Qt::Unchecked, Qt::Checked}));
    QCOMPARE(m_options->CurrentTariffLine, kDay);
    QCOMPARE(m_options->BuildTariffLine(), kDay);
    // The first price part is compared as a number, since its padding is not fixed, while the
    // kopecks keep their leading zero.
    QCOMPARE(m_options->TxtTarRub->text().toInt(), 20);
    QCOMPARE(m_options->TxtTarKop->text(), QStringLiteral("03"));
}

void TestTariffList::clickingTheTickedLineKeepsIt()
{
    m_options->AddTariffLine(kNight);
    m_options->AddTariffLine(kDay);
    clickTick(1);
    // Typed values that differ from the ticked line.
    typeFields({"5", "0", "6", "0", "7", "8"});
    // A second click on the ticked line leaves it ticked and loads it into the fields again,
    // replacing what was typed.
    clickTick(1);
    QCOMPARE(ticks(), (QList<Qt::CheckState>{Qt::Unchecked, Qt::Checked}));
    QCOMPARE(m_options->BuildTariffLine(), kDay);
}

void TestTariffList::delTwiceWithoutANewHighlightRemovesOneLine()
{
    for (const QString &line : {kNight, kDay, kEvening})
        m_options->AddTariffLine(line);
    highlight(1);
    // Removes the highlighted kDay; CurrentTariffLine then holds the removed line's text.
    QTest::mouseClick(m_options->CmdDel, Qt::LeftButton);
    QCOMPARE(m_options->TariffCount(), qint16(2));
    QCOMPARE(m_options->CurrentTariffLine, kDay);
    // Without a new highlight, a second Del removes nothing.
    QTest::mouseClick(m_options->CmdDel, Qt::LeftButton);
    QCOMPARE(m_options->TariffCount(), qint16(2));
    QCOMPARE(m_options->LstSpis->item(0)->text(), kNight);
    QCOMPARE(m_options->LstSpis->item(1)->text(), kEvening);
    // A new highlight makes Del work again.
    highlight(1);
    QTest::mouseClick(m_options->CmdDel, Qt::LeftButton);
    QCOMPARE(m_options->TariffCount(), qint16(1));
    QCOMPARE(m_options->CurrentTariffLine, kEvening);
}

void TestTariffList::delOnAnEmptyListDoesNothing()
{
    m_options->CurrentTariffLine = kNight;
    // With nothing in the list Del changes neither the count nor CurrentTariffLine.
    QTest::mouseClick(m_options->CmdDel, Qt::LeftButton);
    QCOMPARE(m_options->TariffCount(), qint16(0));
    QCOMPARE(m_options->CurrentTariffLine, kNight);
}

void TestTariffList::tickFromFileKeepsTwoStoredTicks()
{
    // Ticks from the file do not untick one another, so two lines stay ticked.
    fill(kNight, 1);
    fill(kEvening, 0);
    fill(kDay, 1);
    QCOMPARE(ticks(), (QList<Qt::CheckState>{Qt::Checked, Qt::Unchecked, Qt::Checked}));
    // TickFromFile is back at 0 after each tick from the file, so later ticks are the user's.
    QCOMPARE(m_options->TickFromFile, qint16(0));
    // The last ticked line is the one in force and loaded into the fields.
    QCOMPARE(m_options->CurrentTariffLine, kDay);
    QCOMPARE(m_options->BuildTariffLine(), kDay);
    // The next tick by the user leaves one line ticked.
    clickTick(1);
    QCOMPARE(ticks(), (QList<Qt::CheckState>{Qt::Unchecked, Qt::Checked, Qt::Unchecked}));
    // Ticking row 1 unticks both stored ticks and loads kEvening.
    QCOMPARE(m_options->BuildTariffLine(), kEvening);
}

void TestTariffList::findTickedTariff_data()
{
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QString>("found");
    const QString kept = QStringLiteral("kept");
    // With no line ticked, CurrentTariffLine keeps its earlier text.
    QTest::newRow("none ticked") << QList<int>{} << kept;
    QTest::newRow("one ticked") << QList<int>{1} << kDay;
    // With rows 0 and 2 ticked, the later row in list order wins.
    QTest::newRow("last ticked wins") << QList<int>{0, 2} << kEvening;
}

void TestTariffList::findTickedTariff()
{
    QFETCH(QList<int>, ticked);
    QFETCH(QString, found);
    for (const QString &line : {kNight, kDay, kEvening})
        m_options->AddTariffLine(line);
    // Ticked as the file's list fill ticks, so that earlier ticks stand.
    for (int row : ticked) {
        // Set again before each tick, since the handler returns it to 0 after one.
        m_options->TickFromFile = 1;
        m_options->LstSpis->item(row)->setCheckState(Qt::Checked);
    }
    // A marker text showing whether FindTickedTariff assigned anything.
    m_options->CurrentTariffLine = QStringLiteral("kept");
    m_options->FindTickedTariff();
    QCOMPARE(m_options->CurrentTariffLine, found);
}

void TestTariffList::handEditedLinesPutOnlyDigitsIntoTheFields_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("empty") << "" << QStringList{"0", "0", "0", "0", "0", "00"};
    // A cut-off line fills what it has; missing parts become 0, the kopecks "00".
    QTest::newRow("cut short") << "20:00 - 0" << QStringList{"20", "00", "0", "0", "0", "00"};
    QTest::newRow("letters") << "ab:cd - ef:gh   ijk,lm"
                             << QStringList{"0", "0", "0", "0", "0", "00"};
    QTest::newRow("some letters, short kopecks")
        << "2x:0y - 08:00   016,7" << QStringList{"2", "0", "08", "00", "016", "07"};
    QTest::newRow("hours out of range") << "25:61 - 08:00   016,70"
                                        << QStringList{"0", "0", "08", "00", "016", "70"};
}

void TestTariffList::handEditedLinesPutOnlyDigitsIntoTheFields()
{
    QFETCH(QString, line);
    QFETCH(QStringList, shown);
    QStringList written;
    // Context for the connections below; it is destroyed when the function returns, which cuts the
    // lambdas that capture written by reference before written goes.
    QObject listening;
    for (QLineEdit *field : tariffFields())
        connect(field, &QLineEdit::textChanged, &listening,
                [&written](const QString &t) { written << t; });
    m_options->ParseTariffLine(line);
    QStringList texts;
    for (QLineEdit *field : tariffFields())
        texts << field->text();
    QCOMPARE(texts, shown);
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    for (const QString &t : written)
        QVERIFY2(digits.match(t).hasMatch(), qPrintable(t));
}

QTEST_MAIN(TestTariffList)
#include "TestTariffList.moc"
