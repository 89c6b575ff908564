// The nine numeric fields driven as a user drives them: typing, deleting,
// pasting, clicking the scroll bars; and as the program drives them, writing
// texts such as a negative balance or a hand-edited value.
#include "options/FrmOptions.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include "../support/FakeProcessStarter.h"

#include <QtTest>

#include <memory>

namespace {

// Fills the style option from the bar's live state so the style can report where an arrow or the
// track lies in the bar's own coordinates; range, slider position and steps all go in because the
// style places the thumb, and so the track beside it, from them.
QRect scrollPart(QScrollBar *scroll, QStyle::SubControl part)
{
    QStyleOptionSlider option;
    option.initFrom(scroll);
    option.orientation = scroll->orientation();
    // The orientation is given twice, as a field and as a state flag, because the option is built
    // by hand here rather than by the bar itself.
    if (option.orientation == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    option.minimum = scroll->minimum();
    option.maximum = scroll->maximum();
    // Both the slider position and the value are passed; the add-page area starts right of the
    // thumb, so a stale position would move the track click.
    option.sliderPosition = scroll->sliderPosition();
    option.sliderValue = scroll->value();
    option.singleStep = scroll->singleStep();
    option.pageStep = scroll->pageStep();
    option.upsideDown = scroll->invertedAppearance();
    return scroll->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, scroll);
}

} // namespace

// Each row gets a new options form on a fake process starter, finds a field and its scroll bar by
// object name, acts on one of them and then reads both back.
class TestNumericFields : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void creationSetsTheScrollBars_data();
    void creationSetsTheScrollBars();
    void userAndProgram_data();
    void userAndProgram();
    void kopecksClickedTheWholeRange();
    void typedDigitByDigit_data();
    void typedDigitByDigit();

private:
    // Returns null when no line edit has that name; the tests that act on a field check for null
    // before using it.
    QLineEdit *text(const QString &name) { return m_options->findChild<QLineEdit *>(name); }
    QScrollBar *scroll(const QString &name) { return m_options->findChild<QScrollBar *>(name); }
    void act(QLineEdit *field, QScrollBar *bar, const QString &action);

    // Declared before m_options so that it is destroyed after the form that holds it.
    FakeProcessStarter m_starter;

    // Owned here so that init can build a new form for every row and cleanup can throw it away.
    std::unique_ptr<FrmOptions> m_options;
};

void TestNumericFields::init()
{
    m_options = std::make_unique<FrmOptions>(m_starter);
    // Shown so that the scroll bars have real geometry for the style to measure and for mouse
    // clicks to land on.
    m_options->show();
}

void TestNumericFields::cleanup()
{
    // Dropping the form between rows keeps one row's typing or bar position from reaching the
    // next.
    m_options.reset();
}

void TestNumericFields::creationSetsTheScrollBars_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QString>("shownText");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("largeStep");
    // Columns: the field's text and its bar's value right after creation, then the bar's range
    // maximum and page step. The minimum and the single step are the same for every bar and are
    // checked directly.
    QTest::newRow("correction") << "TxtKor" << "HSBkor" << "5" << 5 << 999 << 1;
    QTest::newRow("start hour") << "TxtT1h" << "hsbT1h" << "20" << 20 << 23 << 1;
    QTest::newRow("start minute") << "TxtT1m" << "hsbT1m" << "0" << 0 << 59 << 1;
    QTest::newRow("end hour") << "TxtT2h" << "hsbT2h" << "8" << 8 << 23 << 1;
    QTest::newRow("end minute") << "TxtT2m" << "hsbT2m" << "0" << 0 << 59 << 1;
    QTest::newRow("tariff roubles") << "TxtTarRub" << "hsbTarRub" << "16" << 16 << 999 << 1;
    // The tariff kopecks bar is the only one with a page step of 2; the track-click rows below
    // rely on that difference.
    QTest::newRow("tariff kopecks") << "TxtTarKop" << "hsbTarKop" << "70" << 70 << 99 << 2;
    // The balance kopecks field shows the value 0 as "00", while the minute fields show "0"; only
    // the kopeck fields are padded to two digits.
    QTest::newRow("balance kopecks") << "TxtOstK" << "hsbOstK" << "00" << 0 << 99 << 1;
    QTest::newRow("balance roubles") << "TxtOstR" << "hsbOstR" << "100" << 100 << 9999 << 1;
}

void TestNumericFields::creationSetsTheScrollBars()
{
    QFETCH(QString, field);
    QFETCH(QString, bar);
    QFETCH(QString, shownText);
    QFETCH(int, value);
    QFETCH(int, maximum);
    QFETCH(int, largeStep);
    // Read straight after creation, before any focus or key, so this is the state the form builds
    // by itself.
    QCOMPARE(text(field)->text(), shownText);
    QCOMPARE(scroll(bar)->value(), value);
    QCOMPARE(scroll(bar)->minimum(), 0);
    QCOMPARE(scroll(bar)->maximum(), maximum);
    QCOMPARE(scroll(bar)->singleStep(), 1);
    QCOMPARE(scroll(bar)->pageStep(), largeStep);
}

// Actions: "retype:T" selects the text and types T; "type:T" types at the end;
// "home:T" types at the start; "keys:T" types where the caret stands;
// "mark:F:N:T" selects N characters from F and types T; "backspace" presses
// Backspace where the caret stands; "clear" deletes everything with Backspace;
// "deleteFirst" presses Delete at the start; "paste:T" pastes T over the text;
// "write:T" is the program writing T; "left"/"right" click the scroll bar's
// arrows; "track" clicks its track right of the thumb; "drag:N" lets the
// thumb go at N.
void TestNumericFields::act(QLineEdit *field, QScrollBar *bar, const QString &action)
{
    // The second section has no end, so the argument keeps any later colons; "mark" splits it
    // further below, so "mark:1:1:3" gives start 1, length 1 and the text "3".
    const QString verb = action.section(u':', 0, 0);
    const QString arg = action.section(u':', 1);
    // Every action takes the focus first, including bar clicks and program writes, so each row
    // starts from the same focus state.
    field->setFocus();
    if (verb == QLatin1String("retype")) {
        field->selectAll();
        QTest::keyClicks(field, arg);
    } else if (verb == QLatin1String("type")) {
        // Moving the caret with false selects nothing, so the typed text is appended instead of
        // replacing a selection.
        field->end(false);
        QTest::keyClicks(field, arg);
    } else if (verb == QLatin1String("home")) {
        field->home(false);
        QTest::keyClicks(field, arg);
    } else if (verb == QLatin1String("keys")) {
        QTest::keyClicks(field, arg);
    } else if (verb == QLatin1String("mark")) {
        // The selection is given as start and length; the typed text then replaces just those
        // characters.
        field->setSelection(action.section(u':', 1, 1).toInt(), action.section(u':', 2, 2).toInt());
        QTest::keyClicks(field, action.section(u':', 3));
    } else if (verb == QLatin1String("backspace")) {
        QTest::keyClick(field, Qt::Key_Backspace);
    } else if (verb == QLatin1String("clear")) {
        field->end(false);
        // The loop also stops at "0" because the field puts a zero back when it is emptied;
        // waiting for an empty text would never end.
        while (!field->text().isEmpty() && field->text() != QLatin1String("0"))
            QTest::keyClick(field, Qt::Key_Backspace);
    } else if (verb == QLatin1String("deleteFirst")) {
        field->home(false);
        QTest::keyClick(field, Qt::Key_Delete);
    } else if (verb == QLatin1String("paste")) {
        // The text goes through the system clipboard; the whole text is selected first, so the
        // paste replaces it instead of being inserted.
        QGuiApplication::clipboard()->setText(arg);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    } else if (verb == QLatin1String("write")) {
        // setText skips the key handling and does not emit textEdited, as when the program writes
        // the value itself.
        field->setText(arg);
    } else if (verb == QLatin1String("left") || verb == QLatin1String("right")) {
        // On a horizontal bar the sub-line arrow lowers the value and the add-line arrow raises
        // it.
        const QRect arrow = scrollPart(bar, verb == QLatin1String("left")
                                                ? QStyle::SC_ScrollBarSubLine
                                                : QStyle::SC_ScrollBarAddLine);
        // An empty rectangle means the style draws no such arrow; failing here keeps a click on
        // nothing from passing as an unchanged value.
        QVERIFY(!arrow.isEmpty());
        QTest::mouseClick(bar, Qt::LeftButton, {}, arrow.center());
    } else if (verb == QLatin1String("track")) {
        // The add-page area is the track between the thumb and the right arrow, so a click there
        // raises the value by one page step.
        const QRect track = scrollPart(bar, QStyle::SC_ScrollBarAddPage);
        // The smallest of these bars are all arrows and no track; a click on
        // the track is then the action the toolkit would run for it.
        if (track.width() > 2)
            QTest::mouseClick(bar, Qt::LeftButton, {}, track.center());
        else
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    } else if (verb == QLatin1String("drag")) {
        // The value is set directly, as the thumb is left at N, so the field sees a single change
        // and no positions in between.
        bar->setValue(arg.toInt());
    } else {
        // An unknown verb fails the row, so a misspelt action in the data cannot pass by doing
        // nothing.
        QFAIL(qPrintable("unknown action " + action));
    }
}

void TestNumericFields::userAndProgram_data()
{
    // Each row names a field and its bar, an optional starting bar value, one action, and the text
    // and bar value expected after it.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("bar");
    QTest::addColumn<int>("startValue"); // -1: as created
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("shownText");
    QTest::addColumn<int>("value");

    // Typed values beyond the range give 0: the start hour ends at 0 for 24 (maximum 23), and the
    // end minute ends at 0 for 75 (maximum 59).
    QTest::newRow("start hour typed 24") << "TxtT1h" << "hsbT1h" << -1 << "retype:24" << "0" << 0;
    QTest::newRow("end minute typed 75") << "TxtT2m" << "hsbT2m" << -1 << "retype:75" << "0" << 0;
    QTest::newRow("end hour typed 23") << "TxtT2h" << "hsbT2h" << -1 << "retype:23" << "23" << 23;
    QTest::newRow("tariff roubles cleared")
        << "TxtTarRub" << "hsbTarRub" << -1 << "clear" << "0" << 0;
    QTest::newRow("balance roubles cleared") << "TxtOstR" << "hsbOstR" << -1 << "clear" << "0" << 0;
    // From 10, the left arrow gives 9, shown padded as "09"; a track click gives 12 here because
    // this bar's page step is 2, and 11 on the balance kopecks bar, whose step is 1.
    QTest::newRow("kopecks bar from 10 to 9")
        << "TxtTarKop" << "hsbTarKop" << 10 << "left" << "09" << 9;
    QTest::newRow("kopecks track click moves by 2")
        << "TxtTarKop" << "hsbTarKop" << 10 << "track" << "12" << 12;
    QTest::newRow("balance kopecks track click moves by 1")
        << "TxtOstK" << "hsbOstK" << 10 << "track" << "11" << 11;
    QTest::newRow("balance roubles track click")
        << "TxtOstR" << "hsbOstR" << -1 << "track" << "101" << 101;
    QTest::newRow("end hour right arrow") << "TxtT2h" << "hsbT2h" << -1 << "right" << "9" << 9;
    // At the maximum of 23 the right arrow leaves the value at 23.
    QTest::newRow("start hour stops at 23") << "TxtT1h" << "hsbT1h" << 23 << "right" << "23" << 23;
    QTest::newRow("correction bar at 150")
        << "TxtKor" << "HSBkor" << -1 << "drag:150" << "150" << 150;
    QTest::newRow("minus swallowed") << "TxtT1h" << "hsbT1h" << -1 << "type:-" << "20" << 20;
    QTest::newRow("comma swallowed") << "TxtOstR" << "hsbOstR" << -1 << "type:," << "100" << 100;
    QTest::newRow("letter swallowed") << "TxtKor" << "HSBkor" << -1 << "type:a" << "5" << 5;
    QTest::newRow("point swallowed") << "TxtTarKop" << "hsbTarKop" << -1 << "type:." << "70" << 70;
    // Typing stops at the field's length: "123456" leaves "1234" in the balance roubles, and "150"
    // leaves "15" in the correction, even though the correction bar can be set to 150.
    QTest::newRow("balance typed to its limit")
        << "TxtOstR" << "hsbOstR" << -1 << "retype:123456" << "1234" << 1234;
    QTest::newRow("correction typed to its limit")
        << "TxtKor" << "HSBkor" << -1 << "retype:150" << "15" << 15;
    // Deleting the 0 of "05" leaves "05": the bar keeps 5 and the field pads it again.
    QTest::newRow("leading zero of 05 deleted")
        << "TxtOstK" << "hsbOstK" << 5 << "deleteFirst" << "05" << 5;
    QTest::newRow("balance kopecks typed 5")
        << "TxtOstK" << "hsbOstK" << -1 << "retype:5" << "05" << 5;
    // "07" stays as typed while the bar keeps 7, but when the bar moves from 5 to 7 the text is
    // written again as "7"; the text is rewritten only when the bar's value changes.
    QTest::newRow("07 stays while the bar keeps its value")
        << "TxtT1h" << "hsbT1h" << 7 << "home:0" << "07" << 7;
    QTest::newRow("07 becomes 7 when the bar moves")
        << "TxtT1h" << "hsbT1h" << 5 << "retype:07" << "7" << 7;
    // The program may write a balance the bar cannot hold, such as -250, -0 or 12345; the text
    // keeps it and the bar stays at 100.
    QTest::newRow("negative balance written by the program")
        << "TxtOstR" << "hsbOstR" << -1 << "write:-250" << "-250" << 100;
    QTest::newRow("balance above -1 written by the program")
        << "TxtOstR" << "hsbOstR" << -1 << "write:-0" << "-0" << 100;
    QTest::newRow("balance beyond the bar written by the program")
        << "TxtOstR" << "hsbOstR" << -1 << "write:12345" << "12345" << 100;
    // Pasted text keeps its leading digits up to the field's length: "12abc" gives 12, "4567"
    // gives 45 in a minute field, and text with no digits gives 0.
    QTest::newRow("pasted 12abc")
        << "TxtTarRub" << "hsbTarRub" << -1 << "paste:12abc" << "12" << 12;
    QTest::newRow("pasted letters only") << "TxtKor" << "HSBkor" << -1 << "paste:abc" << "0" << 0;
    QTest::newRow("pasted too long") << "TxtT1m" << "hsbT1m" << -1 << "paste:4567" << "45" << 45;
    QTest::newRow("hand-edited letters") << "TxtKor" << "HSBkor" << -1 << "write:abc" << "0" << 0;
    // Values the program writes beyond a bar are brought into range in both places: 5000 becomes
    // 999, 150 becomes 99 and -5 becomes "00".
    QTest::newRow("hand-edited correction beyond the bar")
        << "TxtKor" << "HSBkor" << -1 << "write:5000" << "999" << 999;
    QTest::newRow("hand-edited kopecks beyond the bar")
        << "TxtOstK" << "hsbOstK" << -1 << "write:150" << "99" << 99;
    QTest::newRow("hand-edited negative kopecks")
        << "TxtOstK" << "hsbOstK" << 30 << "write:-5" << "00" << 0;
}

void TestNumericFields::userAndProgram()
{
    QFETCH(QString, field);
    QFETCH(QString, bar);
    QFETCH(int, startValue);
    QFETCH(QString, action);
    QFETCH(QString, shownText);
    QFETCH(int, value);
    QLineEdit *box = text(field);
    QScrollBar *scrollBar = scroll(bar);
    QVERIFY(box && scrollBar);
    // Only rows with a start value move the bar first; -1 keeps the values from creation, such as
    // 20 for the start hour.
    if (startValue >= 0)
        scrollBar->setValue(startValue);
    // The bar is positioned before the action, so the field's text already follows that value when
    // the action begins.
    act(box, scrollBar, action);
    QCOMPARE(box->text(), shownText);
    QCOMPARE(scrollBar->value(), value);
}

// Every value the kopecks bar can take shows as two digits.
void TestNumericFields::kopecksClickedTheWholeRange()
{
    QLineEdit *box = text(QStringLiteral("TxtTarKop"));
    QScrollBar *bar = scroll(QStringLiteral("hsbTarKop"));
    bar->setValue(0);
    QCOMPARE(box->text(), QStringLiteral("00"));
    // The arrow does not move as the thumb moves, so a rectangle measured once serves all 99
    // clicks.
    const QRect right = scrollPart(bar, QStyle::SC_ScrollBarAddLine);
    for (int expected = 1; expected <= 99; ++expected) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, right.center());
        QCOMPARE(bar->value(), expected);
        // The value is padded to two digits with a leading zero, so 7 must show as "07" and 42 as
        // "42".
        QCOMPARE(box->text(), QStringLiteral("%1").arg(expected, 2, 10, QLatin1Char('0')));
    }
}

// Two kopeck digits typed one after the other give those two digits: the
// zero that pads the first one gives way to the second, as on a till. Each
// step is checked as it shows, then the caret and the scroll bar at the end.
void TestNumericFields::typedDigitByDigit_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("bar");
    // Rows give a start text, a list of actions with the text expected after each, and the caret
    // and bar value expected at the end.
    QTest::addColumn<QString>("start"); // written by the program, as a loaded file
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("shown"); // after each action
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("value");

    QTest::newRow("balance kopecks selected, 77")
        << "TxtOstK" << "hsbOstK" << "40" << QStringList{"retype:77"} << QStringList{"77"} << 2
        << 77;
    QTest::newRow("tariff kopecks selected, 77")
        << "TxtTarKop" << "hsbTarKop" << "70" << QStringList{"retype:77"} << QStringList{"77"}
        << 2 << 77;
    // Retyping "5" shows "05"; the next "3" takes the padding zero's place and gives "53"; with
    // two real digits in place, the "1" is refused.
    QTest::newRow("5, then 3, then 1 refused")
        << "TxtOstK" << "hsbOstK" << "40" << QStringList{"retype:5", "keys:3", "keys:1"}
        << QStringList{"05", "53", "53"} << 2 << 53;
    QTest::newRow("0, then 5")
        << "TxtTarKop" << "hsbTarKop" << "70" << QStringList{"retype:0", "keys:5"}
        << QStringList{"00", "05"} << 2 << 5;
    // From "00", a 7 typed at the end gives "07" and a second 7 gives "77"; the padding zero gives
    // way here too.
    QTest::newRow("00 clicked at the end, 7, 7")
        << "TxtOstK" << "hsbOstK" << "00" << QStringList{"type:7", "keys:7"}
        << QStringList{"07", "77"} << 2 << 77;
    // At the start of "05" a 3 replaces the zero and gives "35" with the caret after it. With the
    // 5 selected, a 3 gives "03"; with the 0 selected, it gives "35".
    QTest::newRow("05, 3 typed at the start")
        << "TxtOstK" << "hsbOstK" << "05" << QStringList{"home:3"} << QStringList{"35"} << 1
        << 35;
    QTest::newRow("the 5 of 05 selected, 3")
        << "TxtOstK" << "hsbOstK" << "05" << QStringList{"mark:1:1:3"} << QStringList{"03"} << 2
        << 3;
    QTest::newRow("the 0 of 05 selected, 3")
        << "TxtTarKop" << "hsbTarKop" << "05" << QStringList{"mark:0:1:3"} << QStringList{"35"}
        << 1 << 35;
    // "type:" with an empty text only moves the caret to the end; Backspace then turns "77" into
    // "07", and a 5 gives "75".
    QTest::newRow("77, Backspace, 5")
        << "TxtOstK" << "hsbOstK" << "77" << QStringList{"type:", "backspace", "keys:5"}
        << QStringList{"77", "07", "75"} << 2 << 75;
    // A letter and a minus are both refused, so "07" and its padding zero stay.
    QTest::newRow("a letter leaves the zero")
        << "TxtOstK" << "hsbOstK" << "07" << QStringList{"type:a-"} << QStringList{"07"} << 2
        << 7;
    // An hour field written as "7" takes a 0 typed at its start to give "07"; a 5 typed after it
    // is refused, because the field already holds two digits.
    QTest::newRow("an hour stays full")
        << "TxtT1h" << "hsbT1h" << "7" << QStringList{"home:0", "type:5"}
        << QStringList{"07", "07"} << 2 << 7;
}

void TestNumericFields::typedDigitByDigit()
{
    QFETCH(QString, field);
    QFETCH(QString, bar);
    QFETCH(QString, start);
    QFETCH(QStringList, actions);
    QFETCH(QStringList, shown);
    QFETCH(int, caret);
    QFETCH(int, value);
    QLineEdit *box = text(field);
    QScrollBar *scrollBar = scroll(bar);
    QVERIFY(box && scrollBar);
    // Written by the program before the spy exists, so the start text is never counted as an edit.
    box->setText(start);
    QCOMPARE(box->text(), start);
    QSignalSpy edited(box, &QLineEdit::textEdited);
    for (qsizetype i = 0; i < actions.size(); ++i) {
        act(box, scrollBar, actions[i]);
        QCOMPARE(box->text(), shown[i]);
    }
    // The caret is checked only once, after the last action; the text is checked after each one.
    QCOMPARE(box->cursorPosition(), caret);
    QCOMPARE(scrollBar->value(), value);
    // A digit that gave a new text was the user's edit, as any typed key is.
    QCOMPARE(!edited.isEmpty(), box->text() != start);
}

// Creates the application and runs the private slots; the moc include is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestNumericFields)
#include "TestNumericFields.moc"
