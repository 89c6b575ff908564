// The options dialog as the strip opens it and takes it back: the Options
// command and Enter open it only while no connection is counted; its
// activation stops the counting under the adjustment text; OK, Cancel, Esc
// and the close box resume the counting under the waiting text, and a
// refused OK keeps it stopped.
#include "../support/TestFiles.h"
#include "../support/StripRig.h"
#include "counter/FrmKalvine.h"
#include "options/FrmOptions.h"
#include "platform/MessageBox.h"
#include "settings/SaveWarning.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <memory>

namespace {

const QColor kCounterBlue(192, 192, 255);

// The ways to the strip's Options command. The double-click on the time
// counter and the hot key run the command itself.
const char *const kWays[] = {"menu entry", "Enter", "keypad Enter", "command"};

// The default file with English as the interface language.
QByteArray englishFile()
{
    QByteArray bytes = kDefaultFile;
    bytes.replace("\r\nLanguage=1\r\n", "\r\nLanguage=0\r\n");
    return bytes;
}

} // namespace

class TestStripOptions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void openingStopsTheCountingUnderTheAdjustmentText_data();
    void openingStopsTheCountingUnderTheAdjustmentText();
    void commandsDoNothingWhileAConnectionIsCounted_data();
    void commandsDoNothingWhileAConnectionIsCounted();
    void okResumesTheCountingInTheNewLanguage();
    void refusedOkKeepsTheCountingStopped();
    void cancelResumesTheCounting_data();
    void cancelResumesTheCounting();

private:
    QString iniPath() const { return m_dir->filePath(QStringLiteral("kalvine.ini")); }
    // Starts the strip on a settings file holding these bytes and gives it the focus.
    void start(const QByteArray &file = kDefaultFile);
    // The strip's Options command, reached the way the row names it.
    void command(const QString &how);
    void focus(QWidget *window);
    void highlight(int row);
    QColor timeBackColor() const
    {
        return m_strip->LblTime->palette().color(QPalette::Window);
    }
    QColor highlightedText() const { return m_strip->palette().color(QPalette::HighlightedText); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StripRig> m_rig;
    FrmKalvine *m_strip = nullptr;
    FrmOptions *m_options = nullptr;
};

void TestStripOptions::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_rig = std::make_unique<StripRig>(m_dir->path());
    m_strip = &m_rig->strip;
    m_options = m_strip->options();
    // The tests tick by hand: a tick of the real timer between the opening of
    // the dialog and its activation would enable the Options command again.
    m_strip->Timer1->setInterval(std::chrono::hours(1));
    MessageBox::clearShown();
    // Any box not expected is answered too, so a fault fails the test
    // instead of waiting for a user.
    MessageBox::setNextAnswer(QMessageBox::Ok);
}

void TestStripOptions::cleanup()
{
    m_strip->Timer1->stop();
    m_strip = nullptr;
    m_rig.reset();
    m_dir.reset();
}

void TestStripOptions::start(const QByteArray &file)
{
    QVERIFY(writeBytes(iniPath(), file));
    m_strip->Form_Load();
    QVERIFY(m_strip->Timer1->isActive());
    m_strip->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_strip));
    focus(m_strip);
}

void TestStripOptions::command(const QString &how)
{
    if (how == QLatin1String("menu entry")) {
        m_strip->mnuOptions->trigger();
    } else if (how == QLatin1String("Enter")) {
        QTest::keyClick(m_strip, Qt::Key_Return);
        // The key presses the hidden button, which clicks when it comes up.
        QVERIFY(m_strip->CmdEnter->isDown());
        QTRY_VERIFY(!m_strip->CmdEnter->isDown());
    } else if (how == QLatin1String("keypad Enter")) {
        QAction *keypad = nullptr;
        for (QAction *action : m_strip->actions()) {
            if (action->shortcut() == QKeySequence(Qt::Key_Enter))
                keypad = action;
        }
        QVERIFY(keypad);
        QSignalSpy pressed(keypad, &QAction::triggered);
        QTest::keyClick(m_strip, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(pressed.count(), 1);
    } else if (how == QLatin1String("command")) {
        m_strip->mnuOptions_Click();
    } else {
        QFAIL(qPrintable("unknown way " + how));
    }
}

// Waits for the window itself to have the focus: a dialog counts as active
// for the toolkit as soon as the strip it belongs to is.
void TestStripOptions::focus(QWidget *window)
{
    window->activateWindow();
    QTRY_COMPARE(QGuiApplication::focusWindow(), window->windowHandle());
}

void TestStripOptions::highlight(int row)
{
    QListWidget *list = m_options->LstSpis;
    const QRect place = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(place.right() - 10, place.center().y()));
    QCOMPARE(list->selectedItems(), QList<QListWidgetItem *>{list->item(row)});
}

void TestStripOptions::openingStopsTheCountingUnderTheAdjustmentText_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("russian");
    QTest::addColumn<QString>("adjustment");
    QTest::addColumn<QString>("help");
    for (const char *way : kWays) {
        QTest::addRow("%s, Russian", way) << way << true << "Настройка" << "&Помощь";
        QTest::addRow("%s, English", way) << way << false << "Adjustment" << "&Help";
    }
}

void TestStripOptions::openingStopsTheCountingUnderTheAdjustmentText()
{
    QFETCH(QString, how);
    QFETCH(bool, russian);
    QFETCH(QString, adjustment);
    QFETCH(QString, help);
    start(russian ? kDefaultFile : englishFile());
    // The strip's captions in the other language, so that the activation
    // has to write them.
    russian ? m_options->En() : m_options->Ru();
    command(how);
    QVERIFY(m_options->isVisible());
    QVERIFY(!m_strip->mnuOptions->isEnabled());
    QCOMPARE(m_strip->LblTime->text(), adjustment);
    QCOMPARE(timeBackColor(), highlightedText());
    QVERIFY(timeBackColor() != kCounterBlue);
    QTRY_COMPARE(QGuiApplication::focusWindow(), m_options->windowHandle());
    QVERIFY(!m_strip->Timer1->isActive());
    QCOMPARE(m_strip->mnuHelp->text(), help);
}

void TestStripOptions::commandsDoNothingWhileAConnectionIsCounted_data()
{
    QTest::addColumn<QString>("how");
    for (const char *way : kWays)
        QTest::newRow(way) << way;
}

void TestStripOptions::commandsDoNothingWhileAConnectionIsCounted()
{
    QFETCH(QString, how);
    start();
    m_rig->probe.onLine = true;
    m_strip->Timer1_Timer();
    QVERIFY(m_strip->meter().onLine());
    QVERIFY(!m_strip->mnuOptions->isEnabled());
    const QString counted = m_strip->LblTime->text();
    QVERIFY(!counted.isEmpty());

    command(how);
    QVERIFY(!m_options->isVisible());
    QVERIFY(m_strip->Timer1->isActive());
    QCOMPARE(m_strip->LblTime->text(), counted);
    QCOMPARE(timeBackColor(), kCounterBlue);

    // Once the connection ends, the same command opens the dialog.
    m_rig->probe.onLine = false;
    m_strip->Timer1_Timer();
    QVERIFY(m_strip->mnuOptions->isEnabled());
    command(how);
    QVERIFY(m_options->isVisible());
    QCOMPARE(m_strip->LblTime->text(), QStringLiteral("Настройка"));
    QTRY_VERIFY(!m_strip->Timer1->isActive());
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestStripOptions::okResumesTheCountingInTheNewLanguage()
{
    start();
    m_strip->mnuOptions_Click();
    focus(m_options);
    QVERIFY(!m_strip->Timer1->isActive());
    QTest::mouseClick(m_options->OptEn, Qt::LeftButton);
    QTest::mouseClick(m_options->CmdOK, Qt::LeftButton);

    QVERIFY(!m_options->isVisible());
    QVERIFY(m_strip->Timer1->isActive());
    QVERIFY(m_strip->mnuOptions->isEnabled());
    QCOMPARE(m_strip->LblTime->text(), QStringLiteral("Wait..."));
    QCOMPARE(timeBackColor(), kCounterBlue);
    QCOMPARE(m_strip->mnuExit->text(), QStringLiteral("&Exit                  Esc"));
    QCOMPARE(m_strip->LblTime->toolTip(),
             QStringLiteral("T-The counter of time of connection /Options"));
    QVERIFY(readBytes(iniPath()).contains("\r\nLanguage=0\r\n"));
    QVERIFY(MessageBox::shown().isEmpty());
}

// A list without a ticked line is refused: the dialog stays open over a
// strip that still does not count.
void TestStripOptions::refusedOkKeepsTheCountingStopped()
{
    start();
    m_strip->mnuOptions_Click();
    focus(m_options);
    highlight(0);
    QTest::mouseClick(m_options->CmdDel, Qt::LeftButton);
    QCOMPARE(m_options->LstSpis->count(), 1);
    QTest::mouseClick(m_options->CmdOK, Qt::LeftButton);

    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().title,
             Settings::saveWarning(Settings::SaveOutcome::NoTick, true, iniPath()).title);
    QVERIFY(m_options->isVisible());
    QVERIFY(!m_strip->Timer1->isActive());
    QVERIFY(!m_strip->mnuOptions->isEnabled());
    QCOMPARE(m_strip->LblTime->text(), QStringLiteral("Настройка"));
    QCOMPARE(timeBackColor(), highlightedText());
    QCOMPARE(readBytes(iniPath()), kDefaultFile);

    QTest::mouseClick(m_options->CmdCancel, Qt::LeftButton);
    QVERIFY(!m_options->isVisible());
    QVERIFY(m_strip->Timer1->isActive());
    QVERIFY(m_strip->mnuOptions->isEnabled());
    QCOMPARE(m_strip->LblTime->text(), QStringLiteral("Ожидание..."));
    QCOMPARE(timeBackColor(), kCounterBlue);
    QCOMPARE(m_options->LstSpis->count(), 2);
}

void TestStripOptions::cancelResumesTheCounting_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("fileTurnsEnglish");
    QTest::addColumn<QString>("waiting");
    QTest::newRow("Cancel") << "Cancel" << false << "Ожидание...";
    QTest::newRow("Cancel, the file now English") << "Cancel" << true << "Wait...";
    QTest::newRow("Esc") << "Esc" << false << "Ожидание...";
    QTest::newRow("Esc, the file now English") << "Esc" << true << "Wait...";
    QTest::newRow("close box") << "close box" << false << "Ожидание...";
}

void TestStripOptions::cancelResumesTheCounting()
{
    QFETCH(QString, how);
    QFETCH(bool, fileTurnsEnglish);
    QFETCH(QString, waiting);
    start();
    m_strip->mnuOptions_Click();
    focus(m_options);
    QVERIFY(!m_strip->Timer1->isActive());
    if (fileTurnsEnglish)
        QVERIFY(writeBytes(iniPath(), englishFile()));

    if (how == QLatin1String("Cancel")) {
        QTest::mouseClick(m_options->CmdCancel, Qt::LeftButton);
    } else if (how == QLatin1String("Esc")) {
        m_options->TxtT1h->setFocus();
        QTest::keyClick(m_options->TxtT1h, Qt::Key_Escape);
    } else {
        m_options->close();
    }

    QVERIFY(!m_options->isVisible());
    QVERIFY(m_strip->Timer1->isActive());
    QVERIFY(m_strip->mnuOptions->isEnabled());
    // The waiting text is in the language the reload found.
    QCOMPARE(m_strip->LblTime->text(), waiting);
    QCOMPARE(timeBackColor(), kCounterBlue);
    // Cancel writes no captions: the strip's stay in the language last set
    // until the dialog is activated again.
    QCOMPARE(m_strip->mnuHelp->text(), QStringLiteral("&Помощь"));

    focus(m_strip);
    m_strip->mnuOptions_Click();
    QVERIFY(m_options->isVisible());
    QVERIFY(!m_strip->Timer1->isActive());
    // The dialog's activation writes the captions of the language in force.
    focus(m_options);
    QCOMPARE(m_strip->mnuHelp->text(),
             fileTurnsEnglish ? QStringLiteral("&Help") : QStringLiteral("&Помощь"));
    QVERIFY(MessageBox::shown().isEmpty());
}

QTEST_MAIN(TestStripOptions)
#include "TestStripOptions.moc"
