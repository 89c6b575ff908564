// How the two description labels break their text into lines: long runs of
// blanks end a line, words wrap at the width, leading blanks indent.
#include "options/WrapLabel.h"

#include <QtTest>

class TestWrapLabel : public QObject
{
    Q_OBJECT

private slots:
    void wrapLines_data();
    void wrapLines();
};

void TestWrapLabel::wrapLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("two blanks join") << "ab  -  cd" << 100 << QStringList{"ab  -  cd"};
    // Two blanks stay inside a line, while three or more end it and are dropped: "ab   cd" gives
    // "ab" and "cd".
    QTest::newRow("three blanks break") << "ab   cd" << 100 << QStringList{"ab", "cd"};
    QTest::newRow("long run breaks") << "menu:              T - Options;" << 100
                                     << QStringList{"menu:", "T - Options;"};
    // Leading blanks stay on the first line only; the line after the run starts at its first word.
    QTest::newRow("leading blanks indent") << "      Shortcuts:       O - Options;" << 100
                                           << QStringList{"      Shortcuts:", "O - Options;"};
    QTest::newRow("one leading blank") << " Keys:    O" << 100 << QStringList{" Keys:", "O"};
    // At width 5, "aa bb" measures exactly 5 and fits; adding " cc" would make 8, so "cc" starts
    // the next line.
    QTest::newRow("words wrap at the width") << "aa bb cc dd" << 5
                                             << QStringList{"aa bb", "cc dd"};
    QTest::newRow("entry wraps inside") << "x   aa bb cc" << 5 << QStringList{"x", "aa bb", "cc"};
    // A word wider than the width is not cut; it takes a line of its own.
    QTest::newRow("word wider than the line") << "abcdefgh ij" << 5
                                              << QStringList{"abcdefgh", "ij"};
    QTest::newRow("trailing blanks") << "ab      " << 100 << QStringList{"ab"};
    // Empty text yields no lines at all, not one empty line.
    QTest::newRow("empty") << "" << 100 << QStringList{};
}

void TestWrapLabel::wrapLines()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QStringList, lines);
    // Every character one unit wide.
    QCOMPARE(WrapLabel::wrapLines(text, width, [](const QString &s) { return int(s.size()); }),
             lines);
}

QTEST_APPLESS_MAIN(TestWrapLabel)
#include "TestWrapLabel.moc"
