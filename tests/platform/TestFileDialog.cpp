#include "platform/FileDialog.h"
#include "platform/NameOnlyIcons.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/inotify.h>
#include <unistd.h>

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
    void iconsNeverOpenTheFiles();
    void programsFilterListsRunnableFiles();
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
    bool seenNameOnly = false;
    QTimer::singleShot(0, this, [&] {
        seen = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!seen)
            return;
        seenFilters = seen->nameFilters();
        seenParent = seen->parentWidget();
        seenMode = seen->fileMode();
        seenNameOnly = dynamic_cast<const NameOnlyIcons *>(seen->iconProvider()) != nullptr;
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
    QVERIFY(seenNameOnly);
    QCOMPARE(answer, choose ? path : QString());
    QCOMPARE(FileDialog::askedFilters(), QStringList{kFilter});
}

// The dialog lists the settings folder, where SQLite keeps its files: the
// icons and the types of the files are found without opening any of them.
void TestFileDialog::iconsNeverOpenTheFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList names{QStringLiteral("kalvine-history.sqlite"),
                            QStringLiteral("kalvine-history.sqlite-shm"),
                            QStringLiteral("kalvine-history.sqlite-wal"),
                            QStringLiteral("connections.csv"), QStringLiteral("README")};
    for (const QString &name : names) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("SQLite format 3\0 and some bytes a reader could sniff", 48);
    }
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(), IN_OPEN) >= 0);

    const NameOnlyIcons icons;
    for (const QString &name : names) {
        const QFileInfo info(dir.filePath(name));
        QVERIFY(!icons.icon(info).isNull());
        icons.type(info);
    }
    QCOMPARE(icons.type(QFileInfo(dir.filePath(QStringLiteral("connections.csv")))),
             QMimeDatabase().mimeTypeForName(QStringLiteral("text/csv")).comment());

    char events[4096];
    const ssize_t read = ::read(watch, events, sizeof events);
    ::close(watch);
    QCOMPARE(read, ssize_t(-1)); // nothing was opened
}

// Opened with a filter of programs, the dialog starts on it and lists only
// runnable files under it; another filter lists every file again.
void TestFileDialog::programsFilterListsRunnableFiles()
{
    const QString runnable = QStringLiteral("Executable files (*)");
    const QString all = QStringLiteral("All files (*)");
    QWidget parent;
    parent.show();
    QString opening;
    bool executableFirst = false;
    bool executableAfter = true;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        opening = dialog->selectedNameFilter();
        executableFirst = dialog->filter().testFlag(QDir::Executable);
        // As the user picks another filter from the list.
        dialog->selectNameFilter(all);
        emit dialog->filterSelected(all);
        executableAfter = dialog->filter().testFlag(QDir::Executable);
        dialog->reject();
    });
    QCOMPARE(FileDialog::getOpenFileName(&parent,
                                         QStringLiteral("Programs (*.exe *.com *.bat);;") + runnable
                                             + QStringLiteral(";;") + all,
                                         runnable),
             QString());
    QCOMPARE(opening, runnable);
    QVERIFY(executableFirst);
    QVERIFY(!executableAfter);
    QCOMPARE(FileDialog::openingFilters().value(0), runnable);
}

QTEST_MAIN(TestFileDialog)
#include "TestFileDialog.moc"

