// The help page the Help command opens: the page of the language, from the
// first of the current folder, the program's folder and the data folder
// that holds it, else the current folder's path.
#include "counter/HelpPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Tests the free functions helpPage, helpFolders and helpFailure; no window is made, so the test
// uses the GUI-less main.
class TestHelpPage : public QObject
{
    Q_OBJECT

private slots:
    void firstFolderHoldingThePage_data();
    void firstFolderHoldingThePage();
    void emptyFolderNamesAreSkipped();
    void foldersInTheirOrder();
    void failureSaysWhy_data();
    void failureSaysWhy();
};

void TestHelpPage::firstFolderHoldingThePage_data()
{
    // What each folder holds: a name ending in "/" is a folder of that name.
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("inCurrent");
    QTest::addColumn<QStringList>("inProgram");
    QTest::addColumn<QStringList>("inData");
    // expectedFolder indexes the three folders: 0 is the current folder, 1 the program's folder, 2
    // the data folder.
    QTest::addColumn<int>("expectedFolder");
    QTest::addColumn<QString>("expectedName");

    // HelpR.htm is the page wanted for language 1, and HelpE.htm for any other language.
    const QStringList both = {"HelpR.htm", "HelpE.htm"};
    const QStringList ru = {"HelpR.htm"};
    const QStringList en = {"HelpE.htm"};
    const QStringList none;

    QTest::newRow("Russian everywhere: current") << 1 << both << both << both << 0 << "HelpR.htm";
    QTest::newRow("Russian in program and data: program")
        << 1 << none << ru << ru << 1 << "HelpR.htm";
    QTest::newRow("Russian in data only") << 1 << none << none << ru << 2 << "HelpR.htm";
    // When no folder holds the wanted page, the result is its path in the current folder, even
    // though another language's page is there.
    QTest::newRow("Russian wanted, only English found: current's path")
        << 1 << en << en << en << 0 << "HelpR.htm";
    // Only the wanted language counts: the Russian page in the current folder is passed over for
    // the English page in the program folder.
    QTest::newRow("English wanted, Russian in current: program")
        << 0 << ru << en << en << 1 << "HelpE.htm";
    QTest::newRow("English in data only") << 0 << none << none << en << 2 << "HelpE.htm";
    QTest::newRow("English nowhere: current's path") << 0 << none << none << none << 0
                                                     << "HelpE.htm";
    // Any language other than 1 wants the English page, even when only the data folder holds it.
    QTest::newRow("language 2 is English") << 2 << ru << none << both << 2 << "HelpE.htm";
    QTest::newRow("language -1 is English") << -1 << both << none << none << 0 << "HelpE.htm";
    // A directory with the page's name is not a page, so the search must look for a file, not just
    // any entry.
    QTest::newRow("a folder named like the page is passed over")
        << 0 << QStringList{"HelpE.htm/"} << QStringList{"HelpE.htm/"} << en << 2 << "HelpE.htm";
}

void TestHelpPage::firstFolderHoldingThePage()
{
    QFETCH(int, language);
    QFETCH(QStringList, inCurrent);
    QFETCH(QStringList, inProgram);
    QFETCH(QStringList, inData);
    QFETCH(int, expectedFolder);
    QFETCH(QString, expectedName);

    // Three fresh folders, each removed with its QTemporaryDir when the row ends.
    QTemporaryDir dirs[3];
    const QStringList contents[3] = {inCurrent, inProgram, inData};
    QStringList folders;
    for (int i = 0; i < 3; ++i) {
        QVERIFY(dirs[i].isValid());
        folders.append(dirs[i].path());
        for (const QString &name : contents[i]) {
            if (name.endsWith(QLatin1Char('/'))) {
                // chopped(1) drops the trailing slash, leaving the bare name to create as a
                // directory.
                QVERIFY(QDir(dirs[i].path()).mkdir(name.chopped(1)));
            } else {
                QFile page(dirs[i].filePath(name));
                QVERIFY(page.open(QIODevice::WriteOnly));
                // The contents do not matter, since only the file's presence is tested; QFile
                // closes the file when it goes out of scope.
                page.write("<html></html>");
            }
        }
    }

    // The expected path is the folder, one slash and the page name, so helpPage must join them in
    // exactly this form.
    QCOMPARE(Counter::helpPage(language, folders),
             dirs[expectedFolder].path() + QLatin1Char('/') + expectedName);
}

// A build without an installed data folder passes an empty name for it.
void TestHelpPage::emptyFolderNamesAreSkipped()
{
    QTemporaryDir program;
    QVERIFY(program.isValid());
    const QString missing = program.filePath(QStringLiteral("HelpE.htm"));
    // Empty names are skipped: with no folder holding the page, the fallback is the first
    // non-empty folder, here the program's.
    QCOMPARE(Counter::helpPage(0, {QString(), program.path(), QString()}), missing);

    QFile page(missing);
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.close();
    QCOMPARE(Counter::helpPage(0, {QString(), program.path()}), missing);

    // With no folders at all, the bare page name comes back.
    QCOMPARE(Counter::helpPage(1, {}), QStringLiteral("HelpR.htm"));
    QCOMPARE(Counter::helpPage(0, {QString()}), QStringLiteral("HelpE.htm"));
}

void TestHelpPage::foldersInTheirOrder()
{
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    // The current folder is switched to a temporary one and put back right after the call, so only
    // helpFolders sees the change.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    const QStringList folders = Counter::helpFolders(QStringLiteral("/usr/local/share/kalvine"));
    QVERIFY(QDir::setCurrent(before));

    // The order is the current folder in canonical form, the program's folder, the share/kalvine
    // folder one level above the program's, then the data folder passed in.
    QCOMPARE(folders, (QStringList{QDir(elsewhere.path()).canonicalPath(),
                                   QCoreApplication::applicationDirPath(),
                                   QDir::cleanPath(QCoreApplication::applicationDirPath()
                                                   + QStringLiteral("/../share/kalvine")),
                                   QStringLiteral("/usr/local/share/kalvine")}));
}

void TestHelpPage::failureSaysWhy_data()
{
    // russian picks the language of the message, and pageThere picks which failure it reports.
    QTest::addColumn<bool>("russian");
    QTest::addColumn<bool>("pageThere");
    QTest::addColumn<QString>("told");
    const QString page = QStringLiteral("/opt/kalvine/HelpR.htm");
    QTest::newRow("Russian, missing") << true << false
                                      << "Страница справки не найдена:\n" + page;
    QTest::newRow("English, missing") << false << false << "The help page is missing:\n" + page;
    QTest::newRow("Russian, nothing shows it")
        << true << true
        << "Не удалось открыть страницу справки:\n" + page
               + "\nВ системе не нашлось программы для просмотра веб-страниц. Установите "
                 "браузер или откройте эту страницу вручную.";
    QTest::newRow("English, nothing shows it")
        << false << true
        << "The help page could not be opened:\n" + page
               + "\nNo program to show web pages was found on this system. Install a web "
                 "browser or open the page yourself.";
}

void TestHelpPage::failureSaysWhy()
{
    QFETCH(bool, russian);
    QFETCH(bool, pageThere);
    QFETCH(QString, told);
    // The page path is passed as is and must appear on its own line after the first sentence.
    QCOMPARE(Counter::helpFailure(russian, QStringLiteral("/opt/kalvine/HelpR.htm"), pageThere),
             told);
}

QTEST_GUILESS_MAIN(TestHelpPage)
#include "TestHelpPage.moc"
