/*
 * Checks MessageBox, which either returns an answer set ahead with setNextAnswer without opening
 * anything, or opens a real modal box and returns the button clicked, and in both cases records
 * each box in shown(). Boxes that really open block inside their own event loop, so each case
 * schedules a zero-delay single-shot timer before the call; the timer first runs inside that loop,
 * inspects the active box and clicks or keys it to end it. The order matters: setNextAnswer goes
 * before the call it answers, and the timer goes before the blocking call.
 */
#include "platform/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function, so each size check on shown() counts only the current
    // case's boxes.
    void init() { MessageBox::clearShown(); }
    void answeredAhead();
    void shownForReal();
    void opensWherePlaced();
    void keysGiveTheLastButton_data();
    void keysGiveTheLastButton();
};

void TestMessageBox::answeredAhead()
{
    const QString title = QStringLiteral("Ошибка в списке тарифов");
    const QString text = QStringLiteral("Пустой список тарифов.\r"
                                        "В списке должна быть как минимум одна строка.");
    // Set before warning(), so the call returns this answer at once and no timer is needed to
    // close a box.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QCOMPARE(MessageBox::warning(nullptr, title, text), QMessageBox::Ok);
    // Checked after the call returns: no modal box is left open by an answer given ahead.
    QVERIFY(!QApplication::activeModalWidget());

    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().at(0).icon, QMessageBox::Warning);
    QCOMPARE(MessageBox::shown().at(0).title, title);
    // The record keeps the text exactly as passed, including the carriage return.
    QCOMPARE(MessageBox::shown().at(0).text, text);
}

// Without an answer the box really opens, modal, with a warning icon, one OK
// button and its two lines on two lines.
void TestMessageBox::shownForReal()
{
    QWidget parent;
    parent.show();
    QString seenTitle;
    QString seenText;
    QMessageBox::StandardButtons seenButtons;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    bool wasModal = false;
    // A zero-delay timer fires only when an event loop runs, which here is the box's modal loop
    // inside warning(). The lambda captures locals by reference; this is sound because warning()
    // returns only after the click below.
    QTimer::singleShot(0, this, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->isVisible())
                continue;
            // Read before the click, while the box is still open and modal.
            wasModal = QApplication::activeModalWidget() == box;
            seenTitle = box->windowTitle();
            seenText = box->text();
            seenIcon = box->icon();
            seenButtons = box->standardButtons();
            // The click ends the modal loop, so warning() returns Ok.
            box->button(QMessageBox::Ok)->click();
        }
    });

    const QString title = QStringLiteral("Mistake in the list of the tariffs");
    const QString first = QStringLiteral("The empty list of the tariffs.");
    const QString second = QStringLiteral("In the list there should be as a minimum one line.");
    const QMessageBox::StandardButton answer =
        MessageBox::warning(&parent, title, first + u'\r' + second);

    QCOMPARE(answer, QMessageBox::Ok);
    QCOMPARE(seenTitle, title);
    QCOMPARE(seenText, first + u'\n' + second);
    QCOMPARE(seenIcon, QMessageBox::Warning);
    QCOMPARE(seenButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(wasModal);
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().at(0).text, first + u'\r' + second);
}

// A box with a place opens there: the place is asked once the box knows its
// size, with its frame or, before the frame is known, room for a title bar.
void TestMessageBox::opensWherePlaced()
{
    QWidget parent;
    // The parent lies away from (37, 420), so a box found at that point was moved there by the
    // place function.
    parent.setGeometry(300, 0, 200, 20);
    parent.show();
    QList<QSize> asked;
    const QPoint there(37, 420);
    QPoint seenAt;
    QSize seenSize;
    QSize seenOuter;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seenAt = box->pos();
        seenSize = box->size();
        seenOuter = box->frameGeometry().size();
        // Close ends the loop, so choose() returns Close.
        box->button(QMessageBox::Close)->click();
    });
    // choose() takes the icon, title, text and a list of (button, label) pairs. The last argument
    // is a place function: it receives the box's outer size and returns the top-left point where
    // the box opens.
    const QMessageBox::StandardButton answer = MessageBox::choose(
        &parent, QMessageBox::Question, QStringLiteral("Operator's balance"),
        QStringLiteral("The operator's answer to *100#:\n\nBalance 12.34\n\nPut 12,34 in force?"),
        {{QMessageBox::Apply, QStringLiteral("Apply")}, {QMessageBox::Close, QStringLiteral("Close")}},
        [&](const QSize &outer) {
            // Every call is recorded, because the function may be asked more than once: first with
            // an estimate, later with the real frame size.
            asked.append(outer);
            return there;
        });

    QCOMPARE(answer, QMessageBox::Close);
    QCOMPARE(seenAt, there);
    QVERIFY(!asked.isEmpty());
    // The first size asked for is taller than the box itself, because room for a title bar is
    // added before the frame is known.
    QVERIFY2(asked.first().height() > seenSize.height(), "no room for a title bar");
    // The last size asked for is the real frame size, so the final placement accounts for the
    // frame.
    QCOMPARE(asked.last(), seenOuter);
    // What a test sees of a box answered ahead keeps its place.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    MessageBox::warning(&parent, QStringLiteral("t"), QStringLiteral("x"),
                        [](const QSize &) { return QPoint(5, 6); });
    QVERIFY(MessageBox::shown().last().place);
    // The place function is kept in the record and gives the same point when called.
    QCOMPARE(MessageBox::shown().last().place(QSize(10, 10)), QPoint(5, 6));
}

void TestMessageBox::keysGiveTheLastButton_data()
{
    QTest::addColumn<int>("key");
    // Qt::Key_Return and Qt::Key_Enter are distinct keys; both rows are needed so that each one is
    // checked.
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}

// Enter and Escape on a box of choices both give its last button, the one
// that leaves things as they are; the first is taken only by a click.
void TestMessageBox::keysGiveTheLastButton()
{
    QFETCH(int, key);
    QWidget parent;
    parent.show();
    QMessageBox::StandardButton seenDefault = QMessageBox::NoButton;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (box->defaultButton())
            seenDefault = box->standardButton(box->defaultButton());
        // Return and Enter press the default button, and Escape presses the escape button; both
        // are expected to be Close.
        QTest::keyClick(box, Qt::Key(key));
    });
    const QList<std::pair<QMessageBox::StandardButton, QString>> buttons{
        {QMessageBox::Apply, QStringLiteral("Apply")}, {QMessageBox::Close, QStringLiteral("Close")}};
    // Close is the last pair in the list, so it is the expected result for every key.
    QCOMPARE(MessageBox::choose(&parent, QMessageBox::Question, QStringLiteral("t"),
                                QStringLiteral("x"), buttons),
             QMessageBox::Close);
    QCOMPARE(seenDefault, QMessageBox::Close);
    // What the box records for a test says the same.
    QCOMPARE(MessageBox::shown().size(), 1);
    // The record keeps the pairs in the order they were given.
    QCOMPARE(MessageBox::shown().at(0).buttons, buttons);
    QCOMPARE(MessageBox::shown().at(0).defaultButton, QMessageBox::Close);
}

// QTEST_MAIN creates a QApplication, which the widgets in these cases need.
QTEST_MAIN(TestMessageBox)
#include "TestMessageBox.moc"
