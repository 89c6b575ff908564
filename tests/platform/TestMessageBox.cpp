#include "platform/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QtTest>

class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void init() { MessageBox::clearShown(); }
    void answeredAhead();
    void shownForReal();
};

void TestMessageBox::answeredAhead()
{
    const QString title = QStringLiteral("Ошибка в списке тарифов");
    const QString text = QStringLiteral("Пустой список тарифов.\r"
                                        "В списке должна быть как минимум одна строка.");
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QCOMPARE(MessageBox::warning(nullptr, title, text), QMessageBox::Ok);
    QVERIFY(!QApplication::activeModalWidget());

    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().at(0).icon, QMessageBox::Warning);
    QCOMPARE(MessageBox::shown().at(0).title, title);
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
    QTimer::singleShot(0, this, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->isVisible())
                continue;
            wasModal = QApplication::activeModalWidget() == box;
            seenTitle = box->windowTitle();
            seenText = box->text();
            seenIcon = box->icon();
            seenButtons = box->standardButtons();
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

QTEST_MAIN(TestMessageBox)
#include "TestMessageBox.moc"
