// The two interface languages: every widget the table names starts with its
// creation text, every text of the table lands on its widget in both windows,
// the long texts keep their blanks, and nothing is clipped.
#include "../support/StripRig.h"
#include "counter/FrmKalvine.h"
#include "options/CommonDialog.h"
#include "options/FrmOptions.h"
#include "options/LanguageTable.h"
#include "options/WrapLabel.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Runs of blanks are spelled by count, so that the expected texts below need no long literals
// whose spaces could be miscounted.
QString blanks(int n)
{
    return QString(n, u' ');
}

// What a widget shows for a property, read the way a user sees it.
QString readProperty(QObject *target, LanguageTable::Property property)
{
    using LanguageTable::Property;
    // ToolTip and Filter are chosen by property before the type of object is looked at; every
    // other property is read as the caption that suits the object's type.
    if (property == Property::ToolTip)
        return qobject_cast<QWidget *>(target)->toolTip();
    // The cast takes for granted that the only object a table row gives the Filter property is the
    // CommonDialog, whose Filter member is read directly.
    if (property == Property::Filter)
        return static_cast<CommonDialog *>(target)->Filter;
    // A caption on the options window itself is its window title, so FrmOptions is checked before
    // the widget types.
    if (auto *dialog = qobject_cast<FrmOptions *>(target))
        return dialog->windowTitle();
    if (auto *box = qobject_cast<QGroupBox *>(target))
        return box->title();
    if (auto *button = qobject_cast<QAbstractButton *>(target))
        return button->text();
    if (auto *label = qobject_cast<QLabel *>(target))
        return label->text();
    if (auto *action = qobject_cast<QAction *>(target))
        return action->text();
    // Anything else gives a marker with its class name, so a failed comparison shows which kind of
    // object the table named.
    return QStringLiteral("<unreadable %1>").arg(QLatin1String(target->metaObject()->className()));
}

} // namespace

// Checks the language tables against both windows as they are built, after Ru and En, and as drawn
// with their real fonts and sizes.
class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    // Each test gets a fresh folder and rig, so a language applied by one test never carries over
    // into the next; both window pointers point into the rig.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_rig = std::make_unique<StripRig>(m_dir->path());
        m_strip = &m_rig->strip;
        m_options = m_strip->options();
    }
    // The pointer is cleared before the rig that owns the strip is destroyed, and the rig goes
    // before the folder it was given.
    void cleanup()
    {
        m_strip = nullptr;
        m_rig.reset();
        m_dir.reset();
    }

    void widgetsStartWithTheirCreatedText_data();
    void widgetsStartWithTheirCreatedText();
    void everyRowLandsOnItsWidget_data();
    void everyRowLandsOnItsWidget();
    void longTextsKeepTheirLength_data();
    void longTextsKeepTheirLength();
    void wrappedLabelsMatchTheirPieces_data();
    void wrappedLabelsMatchTheirPieces();
    void englishStripMenuAndTips();
    void bilingualTextsNeverChange();
    void minuteLabelsFollowTheLanguage();
    void wrappedLabelsPutEachEntryOnItsOwnLine_data();
    void wrappedLabelsPutEachEntryOnItsOwnLine();
    void captionsFitTheirWidgets_data();
    void captionsFitTheirWidgets();
    void screenshots();

private:
    // Ru and En on the options window also rewrite the strip's texts, as englishStripMenuAndTips
    // shows for the menu and tool tips.
    void apply(bool russian) { russian ? m_options->Ru() : m_options->En(); }
    // The widgets of that name in one window; the window itself for an empty name.
    QList<QObject *> targets(const char *widget, LanguageTable::Window which) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StripRig> m_rig;
    FrmKalvine *m_strip = nullptr;
    FrmOptions *m_options = nullptr;
};

// Gives a list because one object name can match several children, and each of them has to show
// the row's text.
QList<QObject *> TestLanguage::targets(const char *widget, LanguageTable::Window which) const
{
    QWidget *window = which == LanguageTable::Window::Strip ? static_cast<QWidget *>(m_strip)
                                                            : static_cast<QWidget *>(m_options);
    // An empty name stands for the window itself, as in a row that sets the window's title.
    if (*widget == '\0')
        return {window};
    // findChildren searches the whole tree by name, so nested widgets and actions are found as
    // well.
    return window->findChildren<QObject *>(QLatin1String(widget));
}

// One data row for each row of both tables, with the window and the property stored as ints, like
// the columns of decide_data.
void TestLanguage::widgetsStartWithTheirCreatedText_data()
{
    using LanguageTable::Property;
    QTest::addColumn<QByteArray>("widget");
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("property");
    const auto add = [](const LanguageTable::Row &row) {
        const char *where = row.window == LanguageTable::Window::Strip ? "strip" : "options";
        const char *what = row.property == Property::ToolTip  ? "tool tip"
                           : row.property == Property::Filter ? "filter"
                                                              : "caption";
        // A row is named for its window, widget and property, such as "options LblMnu caption", or
        // "window" in place of an empty widget name.
        QTest::addRow("%s %s %s", where, *row.widget ? row.widget : "window", what)
            << QByteArray(row.widget) << int(row.window) << int(row.property);
    };
    for (const LanguageTable::Row &row : LanguageTable::Rows)
        add(row);
    for (const LanguageTable::Row &row : LanguageTable::MinuteLabels)
        add(row);
}

// Both windows as created, before Ru or En has run: each widget of the
// tables shows the creation text of its row.
void TestLanguage::widgetsStartWithTheirCreatedText()
{
    QFETCH(QByteArray, widget);
    QFETCH(int, window);
    QFETCH(int, property);
    const auto which = LanguageTable::Property(property);
    const QList<QObject *> found = targets(widget.constData(), LanguageTable::Window(window));
    // With no match, the loop below would check nothing and pass, so an empty list fails first.
    QVERIFY(!found.isEmpty());
    // The expected text comes from the table's own creation text, looked up by widget name and
    // property.
    const QString created = LanguageTable::createdText(widget.constData(), which);
    for (QObject *target : found)
        QCOMPARE(readProperty(target, which), created);
}

void TestLanguage::everyRowLandsOnItsWidget_data()
{
    QTest::addColumn<bool>("russian");
    QTest::newRow("Ru") << true;
    QTest::newRow("En") << false;
}

void TestLanguage::everyRowLandsOnItsWidget()
{
    QFETCH(bool, russian);
    // Start from the other language, so that every text has to be written.
    apply(!russian);
    apply(russian);
    // Counts every widget checked, so a name that matches two widgets counts twice.
    int written = 0;
    for (const LanguageTable::Row &row : LanguageTable::Rows) {
        const QList<QObject *> found = targets(row.widget, row.window);
        QVERIFY2(!found.isEmpty(), row.widget);
        const QString expected = row.text.text(russian);
        for (QObject *target : found) {
            QCOMPARE(readProperty(target, row.property), expected);
            ++written;
        }
    }
    // 42 checks for each language; a new table row, or a second widget with a row's name, changes
    // this count.
    QCOMPARE(written, 42);
}

void TestLanguage::longTextsKeepTheirLength_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<bool>("russian");
    QTest::addColumn<int>("length");
    // Lengths count every blank of the padding. For example mnuExit in English is "&Exit", 18
    // blanks and "Esc": 5 + 18 + 3 = 26, and mnuOptions is "&Options", 12 blanks and "Enter": 8 +
    // 12 + 5 = 25.
    QTest::newRow("LblMnu Ru") << "LblMnu" << true << 258;
    QTest::newRow("LblMnu En") << "LblMnu" << false << 285;
    QTest::newRow("LblKey Ru") << "LblKey" << true << 167;
    QTest::newRow("LblKey En") << "LblKey" << false << 183;
    QTest::newRow("filter Ru") << "CommonDialog1" << true << 47;
    QTest::newRow("filter En") << "CommonDialog1" << false << 46;
    QTest::newRow("Label10 En") << "Label10" << false << 14;
    QTest::newRow("Label13 En") << "Label13" << false << 14;
    QTest::newRow("Label2 Ru") << "Label2" << true << 27;
    QTest::newRow("Label2 En") << "Label2" << false << 28;
    QTest::newRow("mnuExit Ru") << "mnuExit" << true << 21;
    QTest::newRow("mnuExit En") << "mnuExit" << false << 26;
    QTest::newRow("mnuOptions Ru") << "mnuOptions" << true << 23;
    QTest::newRow("mnuOptions En") << "mnuOptions" << false << 25;
}

void TestLanguage::longTextsKeepTheirLength()
{
    QFETCH(QString, widget);
    QFETCH(bool, russian);
    QFETCH(int, length);
    apply(russian);
    // The options window is searched first, then the strip, where the menu items such as mnuExit
    // live.
    QObject *target = m_options->findChild<QObject *>(widget);
    if (!target)
        target = m_strip->findChild<QObject *>(widget);
    QVERIFY(target);
    // Of these widgets only CommonDialog1 is checked by its filter; the rest are checked by their
    // captions.
    const auto property = widget == QLatin1String("CommonDialog1")
                              ? LanguageTable::Property::Filter
                              : LanguageTable::Property::Caption;
    QCOMPARE(readProperty(target, property).size(), length);
}

void TestLanguage::wrappedLabelsMatchTheirPieces_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<bool>("russian");
    QTest::addColumn<QString>("expected");
    // The whole caption is built from its pieces and blank runs, so a blank too many or too few
    // anywhere fails the comparison.
    QTest::newRow("LblMnu Ru")
        << "LblMnu" << true
        << QStringLiteral("Двойной щелчек мышью на полях счетчиков соответствует выбору элементов "
                          "контекстного меню:")
               + blanks(14) + QStringLiteral("Счетчик T") + blanks(2) + QStringLiteral("-")
               + blanks(2) + QStringLiteral("< Опции >;") + blanks(23)
               + QStringLiteral("Счетчик M") + blanks(2) + QStringLiteral("- < Отключиться >;")
               + blanks(12) + QStringLiteral("Счетчик A") + blanks(2) + QStringLiteral("-")
               + blanks(2) + QStringLiteral("< Помощь >;") + blanks(19)
               + QStringLiteral("Счетчик S") + blanks(2) + QStringLiteral("-") + blanks(2)
               + QStringLiteral("< Выход>.");
    QTest::newRow("LblMnu En")
        << "LblMnu" << false
        << QStringLiteral("DoubleClick by the mouse on fields of counters corresponds to a choice "
                          "of elements of the contextual menu:")
               + blanks(16) + QStringLiteral("Counter T - < Options >;") + blanks(25)
               + QStringLiteral("Counter M - < Disconnected >;") + blanks(14)
               + QStringLiteral("Counter A - < Help >;") + blanks(29)
               + QStringLiteral("Counter S - < Exit >.");
    QTest::newRow("LblKey Ru")
        << "LblKey" << true
        << QStringLiteral(" Клавиши быстрого доступа:") + blanks(20)
               + QStringLiteral("Ctrl + Shift + O") + blanks(2) + QStringLiteral("- < Опции >;")
               + blanks(18) + QStringLiteral("Ctrl + Shift + D - < Отключиться >;") + blanks(7)
               + QStringLiteral("Ctrl + Shift + H") + blanks(2) + QStringLiteral("- < Помощь >.");
    QTest::newRow("LblKey En")
        << "LblKey" << false
        << blanks(22) + QStringLiteral("Shortcuts:") + blanks(30)
               + QStringLiteral("Ctrl + Shift + O - < Options >;") + blanks(18)
               + QStringLiteral("Ctrl + Shift + D - < Disconnected >;") + blanks(8)
               + QStringLiteral("Ctrl + Shift + H - < Help >.");
}

void TestLanguage::wrappedLabelsMatchTheirPieces()
{
    QFETCH(QString, widget);
    QFETCH(bool, russian);
    QFETCH(QString, expected);
    apply(russian);
    auto *label = m_options->findChild<QLabel *>(widget);
    QVERIFY(label);
    // The comparison is exact and whole, unlike the length check, which would pass a blank moved
    // from one gap to another.
    QCOMPARE(label->text(), expected);
}

void TestLanguage::englishStripMenuAndTips()
{
    // Ru runs first so that En has to write every text rather than find it already in place.
    m_options->Ru();
    m_options->En();
    QCOMPARE(m_strip->mnuOptions->text(), QStringLiteral("&Options") + blanks(12) + "Enter");
    QCOMPARE(m_strip->mnuOtkl->text(), QStringLiteral("&Disconnected"));
    QCOMPARE(m_strip->mnuHelp->text(), QStringLiteral("&Help"));
    QCOMPARE(m_strip->mnuIndex->text(), QStringLiteral("&Help..."));
    QCOMPARE(m_strip->mnuAbout->text(), QStringLiteral("&About"));
    QCOMPARE(m_strip->mnuExit->text(), QStringLiteral("&Exit") + blanks(18) + "Esc");
    QCOMPARE(m_strip->LblTime->toolTip(),
             QStringLiteral("T-The counter of time of connection /Options"));
    QCOMPARE(m_strip->LblMoney->toolTip(),
             QStringLiteral("M-The counter of money expenses /Disconnected"));
    QCOMPARE(m_strip->LblOstat->toolTip(), QStringLiteral("A-The rest on the account /Help"));
    QCOMPARE(m_strip->LblTsys->toolTip(), QStringLiteral("S-System time /Exit"));
}

void TestLanguage::bilingualTextsNeverChange()
{
    // The language goes both ways, and the captions of the language choice must read the same
    // after each switch.
    for (bool russian : {false, true, false}) {
        apply(russian);
        QCOMPARE(m_options->Frame3->title(), QStringLiteral("Language (Язык)"));
        QCOMPARE(m_options->OptRu->text(), QStringLiteral("Russian  (Русский)"));
        QCOMPARE(m_options->OptEn->text(), QStringLiteral("English   (Английский)"));
    }
}

void TestLanguage::minuteLabelsFollowTheLanguage()
{
    m_options->En();
    // Label8 and Label9 are the rows of the MinuteLabels table, so their text has to change with
    // each language.
    QCOMPARE(m_options->Label8->text(), QStringLiteral("m"));
    QCOMPARE(m_options->Label9->text(), QStringLiteral("m"));
    m_options->Ru();
    QCOMPARE(m_options->Label8->text(), QStringLiteral("м"));
    QCOMPARE(m_options->Label9->text(), QStringLiteral("м"));
}

void TestLanguage::wrappedLabelsPutEachEntryOnItsOwnLine_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<bool>("russian");
    QTest::addColumn<QStringList>("entries");
    // Each entry must be a whole line once wrapped: the long blank runs between entries fall at
    // the breaks, while the two-blank gaps inside an entry remain, as in "Счетчик T  -  < Опции
    // >;".
    QTest::newRow("LblMnu Ru") << "LblMnu" << true
                               << QStringList{QStringLiteral("Счетчик T  -  < Опции >;"),
                                              QStringLiteral("Счетчик M  - < Отключиться >;"),
                                              QStringLiteral("Счетчик A  -  < Помощь >;"),
                                              QStringLiteral("Счетчик S  -  < Выход>.")};
    QTest::newRow("LblMnu En") << "LblMnu" << false
                               << QStringList{QStringLiteral("Counter T - < Options >;"),
                                              QStringLiteral("Counter M - < Disconnected >;"),
                                              QStringLiteral("Counter A - < Help >;"),
                                              QStringLiteral("Counter S - < Exit >.")};
    QTest::newRow("LblKey Ru") << "LblKey" << true
                               << QStringList{QStringLiteral(" Клавиши быстрого доступа:"),
                                              QStringLiteral("Ctrl + Shift + O  - < Опции >;"),
                                              QStringLiteral("Ctrl + Shift + D - < Отключиться >;"),
                                              QStringLiteral("Ctrl + Shift + H  - < Помощь >.")};
    QTest::newRow("LblKey En") << "LblKey" << false
                               << QStringList{blanks(22) + QStringLiteral("Shortcuts:"),
                                              QStringLiteral("Ctrl + Shift + O - < Options >;"),
                                              QStringLiteral(
                                                  "Ctrl + Shift + D - < Disconnected >;"),
                                              QStringLiteral("Ctrl + Shift + H - < Help >.")};
}

// Drawn with the font and width the dialog really has: each entry is a line of
// its own, and every line fits the label across and down.
void TestLanguage::wrappedLabelsPutEachEntryOnItsOwnLine()
{
    QFETCH(QString, widget);
    QFETCH(bool, russian);
    QFETCH(QStringList, entries);
    apply(russian);
    auto *label = m_options->findChild<QLabel *>(widget);
    QVERIFY(label);
    // Lines are measured with the label's own font and the width inside its frame and margins, the
    // area its text is really drawn in.
    const QFontMetrics metrics(label->font());
    const int width = label->contentsRect().width();
    // wrapLines takes the measuring function as an argument, so the test wraps with the metrics of
    // the label it checks.
    const QStringList lines = WrapLabel::wrapLines(
        label->text(), width, [&](const QString &s) { return metrics.horizontalAdvance(s); });
    // contains() asks for an equal line, so an entry split over two lines or sharing a line with
    // another fails here.
    for (const QString &entry : entries)
        QVERIFY2(lines.contains(entry), qPrintable(entry + " | " + lines.join(u'|')));
    for (const QString &line : lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
    // Every line takes one line spacing, and all of them together must fit the height of the
    // label's contents.
    QVERIFY(lines.size() * metrics.lineSpacing() <= label->contentsRect().height());
}

void TestLanguage::captionsFitTheirWidgets_data()
{
    QTest::addColumn<bool>("russian");
    QTest::newRow("Ru") << true;
    QTest::newRow("En") << false;
}

// No caption of a button, tick box or label is cut off at the designed size.
void TestLanguage::captionsFitTheirWidgets()
{
    QFETCH(bool, russian);
    apply(russian);
    // Buttons with no text have no caption that could be cut off, so they are skipped.
    for (QAbstractButton *button : m_options->findChildren<QAbstractButton *>()) {
        if (button->text().isEmpty())
            continue;
        const QString what = button->objectName() + ": " + button->text();
        if (qobject_cast<QPushButton *>(button)) {
            // A push button's size hint has a floor of its own: measure the
            // text against the area the style draws it in.
            QStyleOptionButton option;
            option.initFrom(button);
            const QRect area =
                button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            // The text's width and the font's height are compared with the contents area the style
            // gives the button at its present size.
            QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) <= area.width(),
                     qPrintable(what));
            QVERIFY2(button->fontMetrics().height() <= area.height(), qPrintable(what));
        } else {
            // Tick boxes and radio buttons show their whole caption when their size hint fits the
            // size they have.
            QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(what));
            QVERIFY2(button->sizeHint().height() <= button->height(), qPrintable(what));
        }
    }
    for (QLabel *label : m_options->findChildren<QLabel *>()) {
        // WrapLabel captions are meant to wrap, so their one-line size hint is wider than the
        // label; wrappedLabelsPutEachEntryOnItsOwnLine checks them instead.
        if (qobject_cast<WrapLabel *>(label))
            continue;
        QVERIFY2(label->sizeHint().width() <= label->width(),
                 qPrintable(label->objectName() + ": " + label->text()));
        // A label that fits its own size hint can still run past the right edge of its parent, so
        // that edge is checked too.
        QVERIFY2(label->geometry().right() < label->parentWidget()->width(),
                 qPrintable(label->objectName()));
    }
    for (QGroupBox *box : m_options->findChildren<QGroupBox *>()) {
        const int titleWidth = QFontMetrics(box->font()).horizontalAdvance(box->title());
        // A group box title is measured with the box's font and must be narrower than the box
        // itself.
        QVERIFY2(titleWidth < box->width(), qPrintable(box->objectName()));
    }
}

void TestLanguage::screenshots()
{
    // Two tariff lines, the first ticked and the second selected, so the saved pictures show the
    // list in use rather than empty.
    m_options->AddTariffLine(QStringLiteral("20:00 - 08:00   016,70"));
    m_options->AddTariffLine(QStringLiteral("08:00 - 20:00   020,03"));
    m_options->LstSpis->item(0)->setCheckState(Qt::Checked);
    m_options->LstSpis->setCurrentRow(1);
    for (bool russian : {true, false}) {
        apply(russian);
        const QString suffix = russian ? QStringLiteral("ru") : QStringLiteral("en");
        // The pictures go to the build folder that KALVINE_BUILD_DIR gives at compile time, one
        // options and one strip picture for each language.
        const QString dir = QStringLiteral(KALVINE_BUILD_DIR "/");
        QVERIFY(m_options->grab().save(dir + "options-" + suffix + ".png"));
        m_strip->RE();
        QVERIFY(m_strip->grab().save(dir + "strip-" + suffix + ".png"));
    }
}

// QTEST_MAIN makes the application object the windows need, since they are built, sized and drawn.
QTEST_MAIN(TestLanguage)
#include "TestLanguage.moc"
