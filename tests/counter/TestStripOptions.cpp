// The options dialog as the strip opens it and takes it back: the Options
// command and Enter open it only while no connection is counted, under the
// adjustment text; the meter counts on while it is open, whatever the line
// does; OK, Cancel, Esc and the close box bring back the waiting text, and
// a refused OK keeps the dialog open. What OK and Cancel do to the balance.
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

// The default file at one kopeck a second with no correction, so that a
// connection's seconds are its kopecks.
QByteArray kopeckASecond()
{
    QByteArray bytes = kDefaultFile;
    bytes.replace("\r\nKor=5\r\n", "\r\nKor=0\r\n");
    bytes.replace("20:00 - 08:00   016,70=1", "20:00 - 08:00   036,00=1");
    return bytes;
}

} // namespace

class TestStripOptions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void openingShowsTheAdjustmentText_data();
    void openingShowsTheAdjustmentText();
    void commandsDoNothingWhileAConnectionIsCounted_data();
    void commandsDoNothingWhileAConnectionIsCounted();
    void okResumesTheCountingInTheNewLanguage();
    void refusedOkKeepsTheDialogOpen();
    void cancelResumesTheCounting_data();
    void cancelResumesTheCounting();
    void theDialogOpensOnTheBalanceInForce();
    void aLinkUnderTheDialogIsCounted_data();
    void aLinkUnderTheDialogIsCounted();
    void aTypedBalanceIsTheBalanceBeforeTheConnection_data();
    void aTypedBalanceIsTheBalanceBeforeTheConnection();
    void shutDownClosesTheDialogBeforeTheLastLogLine();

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
    // A tick of the strip's timer after `seconds`, with the line up or down.
    void tick(qint64 seconds, bool online)
    {
        m_rig->clock.advance(seconds);
        m_rig->probe.onLine = online;
        m_strip->Timer1_Timer();
    }
    QString fieldsBalance() const
    {
        return m_options->TxtOstR->text() + u',' + m_options->TxtOstK->text();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StripRig> m_rig;
    FrmKalvine *m_strip = nullptr;
    FrmOptions *m_options = nullptr;
};

void TestStripOptions::init()
{
    // Money as a Russian user reads it: a comma before the kopecks.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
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

void TestStripOptions::openingShowsTheAdjustmentText_data()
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

void TestStripOptions::openingShowsTheAdjustmentText()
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
    QVERIFY(m_strip->Timer1->isActive()); // the meter counts on under the dialog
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
    QVERIFY(m_strip->Timer1->isActive());
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestStripOptions::okResumesTheCountingInTheNewLanguage()
{
    start();
    m_strip->mnuOptions_Click();
    focus(m_options);
    QVERIFY(m_strip->Timer1->isActive()); // the meter counts on under the dialog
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

// A list without a ticked line is refused: the dialog stays open, and the
// strip keeps its caption while the meter counts on under it.
void TestStripOptions::refusedOkKeepsTheDialogOpen()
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
    QVERIFY(m_strip->Timer1->isActive()); // the meter counts on under the dialog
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
    QVERIFY(m_strip->Timer1->isActive()); // the meter counts on under the dialog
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
    QVERIFY(m_strip->Timer1->isActive()); // the meter counts on under the dialog
    // The dialog's activation writes the captions of the language in force.
    focus(m_options);
    QCOMPARE(m_strip->mnuHelp->text(),
             fileTurnsEnglish ? QStringLiteral("&Help") : QStringLiteral("&Помощь"));
    QVERIFY(MessageBox::shown().isEmpty());
}

// A connection charged since the dialog last showed its fields: the dialog
// opens on the balance it left, and OK without a touch keeps it.
void TestStripOptions::theDialogOpensOnTheBalanceInForce()
{
    start(kopeckASecond());
    m_strip->mnuOptions_Click();
    QCOMPARE(fieldsBalance(), QStringLiteral("100,00"));
    QTest::mouseClick(m_options->CmdCancel, Qt::LeftButton);
    tick(1, true);
    tick(60, true);
    tick(1, false);
    QCOMPARE(m_strip->meter().runningBalance(), 9940);

    m_strip->mnuOptions_Click();
    QCOMPARE(fieldsBalance(), QStringLiteral("99,40"));
    QTest::mouseClick(m_options->CmdOK, Qt::LeftButton);
    QVERIFY(!m_options->isVisible());
    QCOMPARE(m_strip->meter().runningBalance(), 9940);
    QCOMPARE(m_strip->LblOstat->text(), QStringLiteral("99,40"));
    QVERIFY(readBytes(iniPath()).contains("\r\nOstR=99\r\nOstK=40\r\n"));
}

void TestStripOptions::aLinkUnderTheDialogIsCounted_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("endsUnderTheDialog");
    QTest::newRow("OK, the link still up") << true << false;
    QTest::newRow("OK, the link gone") << true << true;
    QTest::newRow("Cancel, the link still up") << false << false;
    QTest::newRow("Cancel, the link gone") << false << true;
}

// The operator charges a link whatever window is open: the meter counts it
// under the dialog, logs it, and neither OK nor Cancel gives its money back.
void TestStripOptions::aLinkUnderTheDialogIsCounted()
{
    QFETCH(bool, ok);
    QFETCH(bool, endsUnderTheDialog);
    start(kopeckASecond());
    m_strip->mnuOptions_Click();
    focus(m_options);
    tick(1, true);
    tick(30, true);
    QVERIFY(m_strip->meter().onLine());
    QCOMPARE(m_strip->LblTime->text(), QStringLiteral("Настройка"));
    QCOMPARE(m_strip->LblMoney->text(), QStringLiteral("0,30"));
    QCOMPARE(m_strip->LblOstat->text(), QStringLiteral("99,70"));
    QVERIFY(!m_strip->mnuOptions->isEnabled());
    if (endsUnderTheDialog) {
        tick(1, false);
        QVERIFY(!m_strip->mnuOptions->isEnabled());
        QVERIFY(readBytes(m_dir->filePath(QStringLiteral("kalvine.log")))
                    .contains(" Account = 99,70\r\n"));
    }

    QTest::mouseClick(ok ? m_options->CmdOK : m_options->CmdCancel, Qt::LeftButton);
    QVERIFY(!m_options->isVisible());
    // A connection still counted keeps the options closed.
    QCOMPARE(m_strip->mnuOptions->isEnabled(), endsUnderTheDialog);
    QCOMPARE(m_strip->meter().runningBalance(), 9970);
    QCOMPARE(m_strip->LblOstat->text(), QStringLiteral("99,70"));
    if (!endsUnderTheDialog) {
        tick(10, true);
        QCOMPARE(m_strip->meter().runningBalance(), 9960);
        tick(1, false);
    }
    const qint64 left = endsUnderTheDialog ? 9970 : 9960;
    QCOMPARE(m_strip->meter().runningBalance(), left);
    QVERIFY(readBytes(iniPath()).contains(left == 9970 ? "\r\nOstR=99\r\nOstK=70\r\n"
                                                       : "\r\nOstR=99\r\nOstK=60\r\n"));
    QVERIFY(m_strip->mnuOptions->isEnabled());
}

void TestStripOptions::aTypedBalanceIsTheBalanceBeforeTheConnection_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<qint64>("running");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("off line") << false << qint64(25050) << QByteArray("OstR=250\r\nOstK=50");
    QTest::newRow("a link up under the dialog")
        << true << qint64(25020) << QByteArray("OstR=250\r\nOstK=20");
}

// A balance the user types is in force after OK; while a connection is
// counted it is the balance before it, which has cost its money since.
void TestStripOptions::aTypedBalanceIsTheBalanceBeforeTheConnection()
{
    QFETCH(bool, online);
    QFETCH(qint64, running);
    QFETCH(QByteArray, stored);
    start(kopeckASecond());
    m_strip->mnuOptions_Click();
    if (online) {
        tick(1, true);
        tick(30, true);
    }
    m_options->TxtOstR->setText(QStringLiteral("250"));
    m_options->TxtOstK->setText(QStringLiteral("50"));
    QTest::mouseClick(m_options->CmdOK, Qt::LeftButton);
    QVERIFY(!m_options->isVisible());
    QCOMPARE(m_strip->meter().runningBalance(), running);
    QVERIFY(readBytes(iniPath()).contains(stored));
}

// Shut-down writes the balance, closes the open dialog (its Cancel runs once
// more) and only then writes the log's "Unload".
void TestStripOptions::shutDownClosesTheDialogBeforeTheLastLogLine()
{
    start();
    m_strip->mnuOptions_Click();
    const QString logPath = m_dir->filePath(QStringLiteral("kalvine.log"));
    QByteArray logAtCancel;
    QObject context;
    connect(m_options, &FrmOptions::loadSettings, &context,
            [&] { logAtCancel = readBytes(logPath); });
    m_strip->close();
    QVERIFY(!logAtCancel.isEmpty());
    QVERIFY2(!logAtCancel.trimmed().endsWith("Unload"), logAtCancel.constData());
    QVERIFY(readBytes(logPath).trimmed().endsWith(" - Unload"));
    QVERIFY(!m_options->isVisible());
}

QTEST_MAIN(TestStripOptions)
#include "TestStripOptions.moc"
