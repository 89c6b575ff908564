#include "platform/FileDialog.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

const QString kFilter = QStringLiteral("Programs (*.exe *.com *.bat);;All files (*)");

} // namespace

class TestFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void init() { FileDialog::clearAsked(); }
    void answeredAhead_data();
    void answeredAhead();
    void shownForReal_data();
    void shownForReal();
};

void TestFileDialog::answeredAhead_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("a file") << QStringLiteral("/opt/my tools/dial helper");
    QTest::newRow("cancelled") << QString();
}

// The answer given ahead is returned without a dialog, and only once: the
// next call opens the dialog for real.
void TestFileDialog::answeredAhead()
{
    QFETCH(QString, answer);
    FileDialog::setNextFileName(answer);
    QCOMPARE(FileDialog::getOpenFileName(nullptr, kFilter), answer);

    QWidget parent;
    parent.show();
    bool opened = false;
    QTimer::singleShot(0, this, [&] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            opened = true;
            dialog->reject();
        }
    });
    QCOMPARE(FileDialog::getOpenFileName(&parent, QStringLiteral("All files (*)")), QString());
    QVERIFY(opened);
    QCOMPARE(FileDialog::askedFilters(), (QStringList{kFilter, QStringLiteral("All files (*)")}));
}

void TestFileDialog::shownForReal_data()
{
    QTest::addColumn<bool>("choose");
    QTest::newRow("a file chosen") << true;
    QTest::newRow("cancelled") << false;
}

// The real dialog is modal over its parent, offers the filter's entries and
// one existing file, and gives back the file the user typed.
void TestFileDialog::shownForReal()
{
    QFETCH(bool, choose);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("dial helper"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QWidget parent;
    parent.show();
    QFileDialog *seen = nullptr;
    QStringList seenFilters;
    QWidget *seenParent = nullptr;
    QFileDialog::FileMode seenMode = QFileDialog::Directory;
    QTimer::singleShot(0, this, [&] {
        seen = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!seen)
            return;
        seenFilters = seen->nameFilters();
        seenParent = seen->parentWidget();
        seenMode = seen->fileMode();
        auto *name = seen->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (choose && name) {
            // Set whole: typed letter by letter, the completer's list would take the Return.
            name->setText(path);
            QTest::keyClick(name, Qt::Key_Return);
        } else {
            QTest::keyClick(seen, Qt::Key_Escape);
        }
        // A dialog the keys did not close must not hold the test up.
        if (seen->isVisible())
            seen->reject();
    });
    const QString answer = FileDialog::getOpenFileName(&parent, kFilter);

    QVERIFY(seen);
    QCOMPARE(seenParent, &parent);
    QCOMPARE(seenFilters, kFilter.split(QStringLiteral(";;")));
    QCOMPARE(seenMode, QFileDialog::ExistingFile);
    QCOMPARE(answer, choose ? path : QString());
    QCOMPARE(FileDialog::askedFilters(), QStringList{kFilter});
}

QTEST_MAIN(TestFileDialog)
#include "TestFileDialog.moc"
