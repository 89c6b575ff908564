// Qt's own texts follow the interface language: a text field's context menu
// and a file dialog's buttons in Russian while Russian is chosen, and back in
// English when English is, whatever the system's language.
#include "platform/QtTranslations.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

// The entries of a text field's context menu, as the user sees them, less
// their keys (Ctrl+Z reads the same in both).
QStringList contextMenu()
{
    QLineEdit field;
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList texts;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            texts << action->text().section(u'\t', 0, 0);
    }
    return texts;
}

bool allCyrillic(const QStringList &texts)
{
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    static const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    return std::all_of(texts.cbegin(), texts.cend(), [](const QString &text) {
        return text.contains(cyrillic) && !text.contains(latin);
    });
}

} // namespace

class TestQtTranslations : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QtTranslations::apply(false); }
    void followsTheLanguage_data();
    void followsTheLanguage();
};

void TestQtTranslations::followsTheLanguage_data()
{
    QTest::addColumn<QList<bool>>("languages"); // true Russian, applied in turn
    QTest::newRow("Russian") << QList<bool>{true};
    QTest::newRow("English") << QList<bool>{false};
    QTest::newRow("Russian, then English") << QList<bool>{true, false};
    QTest::newRow("English, then Russian") << QList<bool>{false, true};
    QTest::newRow("Russian twice") << QList<bool>{true, true};
}

void TestQtTranslations::followsTheLanguage()
{
    QFETCH(QList<bool>, languages);
    const QStringList english = contextMenu();
    QVERIFY(english.contains(QStringLiteral("&Undo")));
    for (bool russian : languages)
        QVERIFY(QtTranslations::apply(russian));
    const QStringList shown = contextMenu();
    QCOMPARE(shown.size(), english.size());
    if (languages.last())
        QVERIFY2(allCyrillic(shown), qPrintable(shown.join(u'|')));
    else
        QCOMPARE(shown, english);
}

QTEST_MAIN(TestQtTranslations)
#include "TestQtTranslations.moc"
