// The options dialog as a window of the program: what its activation and
// deactivation restore, OK and Cancel with their steps in order, Esc and the
// close box, and what it leaves on the strip.
#include "counter/FrmKalvine.h"
#include "options/FrmOptions.h"
#include "platform/Twips.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

namespace {

const QString kNight = QStringLiteral("20:00 - 08:00   016,70");
const QColor kCounterBlue(192, 192, 255);

} // namespace

class TestOptionsDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void windowIsFixedCentredTopmostWithACloseBox();
    void activationShowsTheCommittedChoice_data();
    void activationShowsTheCommittedChoice();
    void uncommittedChoicesDoNotSurviveReactivation();
    void deactivationPutsTheTickedLineBack();
    void okPutsTheTickedLineBack();
    void aMessageBoxOverTheDialogKeepsItActive();
    void applyAltMode_data();
    void applyAltMode();
    void okRunsItsStepsInOrder();
    void okRefusedBySaveSettingsKeepsTheDialogOpen();
    void cancelRunsItsStepsInOrder();
    void escAndCloseBoxDoWhatCancelDoes_data();
    void escAndCloseBoxDoWhatCancelDoes();
    void enterInAFieldPressesNoButton();

private:
    // What the strip's Options command does, then the dialog takes the focus.
    void open();
    void activateStrip();
    void focus(QWidget *window);
    void tickStoredLine(const QString &line);

    FrmKalvine *m_strip = nullptr;
    FrmOptions *m_options = nullptr;
    QStringList m_calls;
};

void TestOptionsDialog::init()
{
    m_strip = new FrmKalvine;
    m_options = m_strip->Options;
    m_calls.clear();
    m_options->hooks.Pokaz = [this] { m_calls << QStringLiteral("Pokaz"); };
    m_options->hooks.LoadSettings = [this] { m_calls << QStringLiteral("LoadSettings"); };
    m_options->hooks.SaveSettings = [this] { m_calls << QStringLiteral("SaveSettings"); };
    m_strip->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_strip));
    m_strip->Timer1->start();
}

void TestOptionsDialog::cleanup()
{
    delete m_strip;
    m_strip = nullptr;
}

void TestOptionsDialog::open()
{
    m_options->show();
    m_strip->mnuOptions->setEnabled(false);
    m_strip->RE1();
    FrmKalvine::SetBackColor(m_strip->LblTime, m_strip->palette().color(QPalette::HighlightedText));
    focus(m_options);
}

void TestOptionsDialog::activateStrip()
{
    focus(m_strip);
}

// Waits for the window itself to have the focus: a dialog counts as active
// for the toolkit as soon as the strip it belongs to is.
void TestOptionsDialog::focus(QWidget *window)
{
    window->activateWindow();
    QTRY_COMPARE(QGuiApplication::focusWindow(), window->windowHandle());
}

void TestOptionsDialog::tickStoredLine(const QString &line)
{
    m_options->TickFromFile = 1;
    m_options->AddTariffLine(line);
    m_options->LstSpis->item(m_options->LstSpis->count() - 1)->setCheckState(Qt::Checked);
}

void TestOptionsDialog::windowIsFixedCentredTopmostWithACloseBox()
{
    const QSize size(Twips::toPixels(6750), Twips::toPixels(6060));
    QCOMPARE(m_options->minimumSize(), size);
    QCOMPARE(m_options->maximumSize(), size);
    QCOMPARE(m_options->windowTitle(), QStringLiteral("Опции"));
    const Qt::WindowFlags flags = m_options->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    QVERIFY(!m_options->testAttribute(Qt::WA_DeleteOnClose));
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    QVERIFY((m_options->geometry().center() - screenCentre).manhattanLength() <= 2);
}

void TestOptionsDialog::activationShowsTheCommittedChoice_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("altMode");
    QTest::addColumn<bool>("russian");
    QTest::addColumn<bool>("mnuTicked");
    QTest::addColumn<bool>("keyTicked");
    // Before activation the boxes show ChkMnu unticked, ChkKey ticked.
    QTest::newRow("Russian, none") << 1 << 0 << true << false << false;
    QTest::newRow("English, double-clicks") << 0 << 1 << false << true << false;
    QTest::newRow("Russian, hot keys") << 1 << 2 << true << false << true;
    QTest::newRow("English, both") << 0 << 3 << false << true << true;
    QTest::newRow("any other language is English") << 7 << 3 << false << true << true;
    QTest::newRow("unknown mode leaves the boxes") << 1 << 9 << true << false << true;
}

void TestOptionsDialog::activationShowsTheCommittedChoice()
{
    QFETCH(int, language);
    QFETCH(int, altMode);
    QFETCH(bool, russian);
    QFETCH(bool, mnuTicked);
    QFETCH(bool, keyTicked);
    m_options->Language = qint16(language);
    m_options->AltMode = qint16(altMode);
    (russian ? m_options->OptEn : m_options->OptRu)->setChecked(true);
    (russian ? m_options->En() : m_options->Ru());
    m_options->ChkMnu->setChecked(false);
    m_options->ChkKey->setChecked(true);
    open();
    QVERIFY(!m_strip->Timer1->isActive());
    QCOMPARE(m_options->OptRu->isChecked(), russian);
    QCOMPARE(m_options->OptEn->isChecked(), !russian);
    QCOMPARE(m_options->Frame1->title(),
             russian ? QStringLiteral("Коррекция") : QStringLiteral("Correction"));
    QCOMPARE(m_strip->mnuHelp->text(),
             russian ? QStringLiteral("&Помощь") : QStringLiteral("&Help"));
    QCOMPARE(m_options->ChkMnu->isChecked(), mnuTicked);
    QCOMPARE(m_options->ChkKey->isChecked(), keyTicked);
    QCOMPARE(m_options->Language, qint16(language));
}

void TestOptionsDialog::uncommittedChoicesDoNotSurviveReactivation()
{
    m_options->Language = 0;
    m_options->AltMode = 1;
    open();
    QTest::mouseClick(m_options->OptRu, Qt::LeftButton);
    QTest::mouseClick(m_options->ChkMnu, Qt::LeftButton);
    QTest::mouseClick(m_options->ChkKey, Qt::LeftButton);
    QVERIFY(m_options->OptRu->isChecked());
    QVERIFY(!m_options->ChkMnu->isChecked());
    QVERIFY(m_options->ChkKey->isChecked());
    activateStrip();
    focus(m_options);
    QVERIFY(m_options->OptEn->isChecked());
    QCOMPARE(m_options->Frame1->title(), QStringLiteral("Correction"));
    QVERIFY(m_options->ChkMnu->isChecked());
    QVERIFY(!m_options->ChkKey->isChecked());
    QCOMPARE(m_options->AltMode, qint16(1));
}

void TestOptionsDialog::deactivationPutsTheTickedLineBack()
{
    tickStoredLine(kNight);
    open();
    m_options->TxtT1h->setFocus();
    m_options->TxtT1h->selectAll();
    QTest::keyClicks(m_options->TxtT1h, QStringLiteral("5"));
    QCOMPARE(m_options->TxtT1h->text(), QStringLiteral("5"));
    activateStrip();
    QCOMPARE(m_options->BuildTariffLine(), kNight);
    QCOMPARE(m_options->CurrentTariffLine, kNight);
}

void TestOptionsDialog::okPutsTheTickedLineBack()
{
    tickStoredLine(kNight);
    open();
    m_options->TxtT1h->setFocus();
    m_options->TxtT1h->selectAll();
    QTest::keyClicks(m_options->TxtT1h, QStringLiteral("5"));
    QTest::mouseClick(m_options->CmdOK, Qt::LeftButton);
    QVERIFY(!m_options->isVisible());
    QCOMPARE(m_options->BuildTariffLine(), kNight);
}

// A message box or file dialog opened over the dialog is part of it: the
// values being typed stay.
void TestOptionsDialog::aMessageBoxOverTheDialogKeepsItActive()
{
    tickStoredLine(kNight);
    open();
    m_options->TxtT1h->setFocus();
    m_options->TxtT1h->selectAll();
    QTest::keyClicks(m_options->TxtT1h, QStringLiteral("5"));
    bool shown = false;
    QTimer::singleShot(0, this, [&shown] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            QTRY_COMPARE(QGuiApplication::focusWindow(), box->windowHandle());
            shown = true;
            box->accept();
        }
    });
    QMessageBox::warning(m_options, QStringLiteral("Kalvine"), QStringLiteral("message"));
    QVERIFY(shown);
    // The offscreen platform hands the focus back to no one; a desktop gives
    // it back to the dialog.
    focus(m_options);
    QCOMPARE(m_options->TxtT1h->text(), QStringLiteral("5"));
}

void TestOptionsDialog::applyAltMode_data()
{
    QTest::addColumn<Qt::CheckState>("mnu");
    QTest::addColumn<Qt::CheckState>("key");
    QTest::addColumn<int>("altMode");
    QTest::newRow("neither") << Qt::Unchecked << Qt::Unchecked << 0;
    QTest::newRow("double-clicks") << Qt::Checked << Qt::Unchecked << 1;
    QTest::newRow("hot keys") << Qt::Unchecked << Qt::Checked << 2;
    QTest::newRow("both") << Qt::Checked << Qt::Checked << 3;
    QTest::newRow("greyed box leaves it") << Qt::PartiallyChecked << Qt::Checked << 5;
    QTest::newRow("other greyed box leaves it") << Qt::Checked << Qt::PartiallyChecked << 5;
}

void TestOptionsDialog::applyAltMode()
{
    QFETCH(Qt::CheckState, mnu);
    QFETCH(Qt::CheckState, key);
    QFETCH(int, altMode);
    m_options->AltMode = 5;
    m_options->ChkMnu->setTristate(mnu == Qt::PartiallyChecked);
    m_options->ChkKey->setTristate(key == Qt::PartiallyChecked);
    m_options->ChkMnu->setCheckState(mnu);
    m_options->ChkKey->setCheckState(key);
    m_options->ApplyAltMode();
    QCOMPARE(m_options->AltMode, qint16(altMode));
}

void TestOptionsDialog::okRunsItsStepsInOrder()
{
    m_options->Language = 1;
    m_options->AltMode = 3;
    open();
    qint16 languageAtPokaz = -1, altModeAtPokaz = -1;
    qint16 languageAtSave = -1, altModeAtSave = -1, statusAtSave = -1;
    bool visibleAtSave = false;
    m_options->hooks.Pokaz = [&] {
        m_calls << QStringLiteral("Pokaz");
        languageAtPokaz = m_options->Language;
        altModeAtPokaz = m_options->AltMode;
    };
    m_options->SaveStatus = 6;
    m_options->hooks.SaveSettings = [&] {
        m_calls << QStringLiteral("SaveSettings");
        languageAtSave = m_options->Language;
        altModeAtSave = m_options->AltMode;
        statusAtSave = m_options->SaveStatus;
        visibleAtSave = m_options->isVisible();
    };
    QTest::mouseClick(m_options->OptEn, Qt::LeftButton);
    QTest::mouseClick(m_options->ChkKey, Qt::LeftButton);
    QTest::mouseClick(m_options->CmdOK, Qt::LeftButton);

    QCOMPARE(m_calls, (QStringList{"Pokaz", "SaveSettings"}));
    QCOMPARE(languageAtPokaz, qint16(1));
    QCOMPARE(altModeAtPokaz, qint16(3));
    QCOMPARE(languageAtSave, qint16(0));
    QCOMPARE(altModeAtSave, qint16(1));
    QCOMPARE(statusAtSave, qint16(0));
    QVERIFY(visibleAtSave);

    QVERIFY(!m_options->isVisible());
    QCOMPARE(m_options->Language, qint16(0));
    QCOMPARE(m_options->Frame1->title(), QStringLiteral("Correction"));
    QCOMPARE(m_strip->mnuExit->text(), QStringLiteral("&Exit                  Esc"));
    QVERIFY(m_strip->Timer1->isActive());
    QVERIFY(m_strip->mnuOptions->isEnabled());
    QCOMPARE(m_strip->LblTime->text(), QStringLiteral("Wait..."));
    QCOMPARE(m_strip->LblTime->palette().color(QPalette::Window), kCounterBlue);
}

void TestOptionsDialog::okRefusedBySaveSettingsKeepsTheDialogOpen()
{
    m_options->Language = 1;
    open();
    m_options->hooks.SaveSettings = [this] {
        m_calls << QStringLiteral("SaveSettings");
        m_options->SaveStatus = 6;
    };
    QTest::mouseClick(m_options->OptEn, Qt::LeftButton);
    QTest::mouseClick(m_options->CmdOK, Qt::LeftButton);

    QVERIFY(m_options->isVisible());
    QVERIFY(!m_strip->Timer1->isActive());
    QVERIFY(!m_strip->mnuOptions->isEnabled());
    QCOMPARE(m_strip->LblTime->text(), QStringLiteral("Настройка"));
    QVERIFY(m_strip->LblTime->palette().color(QPalette::Window) != kCounterBlue);
    // What came before the save stays in effect.
    QCOMPARE(m_options->Language, qint16(0));
    QCOMPARE(m_options->Frame1->title(), QStringLiteral("Correction"));

    QTest::mouseClick(m_options->CmdCancel, Qt::LeftButton);
    QVERIFY(!m_options->isVisible());
    QVERIFY(m_strip->Timer1->isActive());
    QVERIFY(m_strip->mnuOptions->isEnabled());
    QCOMPARE(m_calls, (QStringList{"Pokaz", "SaveSettings", "LoadSettings"}));
}

void TestOptionsDialog::cancelRunsItsStepsInOrder()
{
    m_options->Language = 1;
    open();
    for (QCheckBox *box : m_options->ChkFil)
        QTest::mouseClick(box, Qt::LeftButton);
    QList<bool> autoTicksAtLoad;
    bool visibleAtLoad = false;
    m_options->hooks.LoadSettings = [&] {
        m_calls << QStringLiteral("LoadSettings");
        for (QCheckBox *box : m_options->ChkFil)
            autoTicksAtLoad << box->isChecked();
        visibleAtLoad = m_options->isVisible();
        m_options->Language = 0; // as if the file held English
    };
    QTest::mouseClick(m_options->CmdCancel, Qt::LeftButton);

    QCOMPARE(m_calls, QStringList{"LoadSettings"});
    QCOMPARE(autoTicksAtLoad, (QList<bool>{false, false, false}));
    QVERIFY(visibleAtLoad);
    QVERIFY(!m_options->isVisible());
    QVERIFY(m_strip->Timer1->isActive());
    QVERIFY(m_strip->mnuOptions->isEnabled());
    QCOMPARE(m_strip->LblTime->text(), QStringLiteral("Wait..."));
    QCOMPARE(m_strip->LblTime->palette().color(QPalette::Window), kCounterBlue);
    // Cancel writes no captions: they stay in the language last set.
    QCOMPARE(m_options->Frame1->title(), QStringLiteral("Коррекция"));
}

void TestOptionsDialog::escAndCloseBoxDoWhatCancelDoes_data()
{
    QTest::addColumn<bool>("esc");
    QTest::newRow("Esc") << true;
    QTest::newRow("close box") << false;
}

void TestOptionsDialog::escAndCloseBoxDoWhatCancelDoes()
{
    QFETCH(bool, esc);
    open();
    QPointer<FrmOptions> dialog = m_options;
    if (esc) {
        m_options->TxtT1h->setFocus();
        QTest::keyClick(m_options->TxtT1h, Qt::Key_Escape);
    } else {
        m_options->close();
    }
    QCoreApplication::processEvents();
    QVERIFY(dialog);
    QVERIFY(!m_options->isVisible());
    QCOMPARE(m_calls, QStringList{"LoadSettings"});
    QVERIFY(m_strip->Timer1->isActive());
    QVERIFY(m_strip->mnuOptions->isEnabled());
    // It opens again as before, from the strip.
    activateStrip();
    open();
    QVERIFY(m_options->isVisible());
    QVERIFY(!m_strip->Timer1->isActive());
}

void TestOptionsDialog::enterInAFieldPressesNoButton()
{
    open();
    m_options->TxtT1h->setFocus();
    QTest::keyClick(m_options->TxtT1h, Qt::Key_Return);
    QTest::keyClick(m_options->TxtT1h, Qt::Key_Enter);
    QVERIFY(m_options->isVisible());
    QVERIFY(m_calls.isEmpty());
    QCOMPARE(m_options->TxtT1h->text(), QStringLiteral("20"));
}

QTEST_MAIN(TestOptionsDialog)
#include "TestOptionsDialog.moc"
