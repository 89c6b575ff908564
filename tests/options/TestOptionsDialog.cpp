// The options dialog by itself: what its activation and deactivation
// restore, OK and Cancel with the signals they send in order, Esc and the
// close box. What they leave on the strip is TestStripOptions' part.
#include "options/FrmOptions.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QScreen>
#include <QTimer>
#include "../support/FakeProcessStarter.h"

#include <QtTest>

#include <memory>

namespace {

// The tariff line as the list holds it, built from the values the fields have at creation: 20:00
// to 08:00 at 16 roubles 70 kopecks.
const QString kNight = QStringLiteral("20:00 - 08:00   016,70");

// Spells a languageApplied emission with its argument, so the expected lists of signals can be
// compared as plain strings.
QString languageApplied(bool russian)
{
    return russian ? QStringLiteral("languageApplied(ru)") : QStringLiteral("languageApplied(en)");
}

} // namespace

// Every test gets a fresh dialog and a second plain window to pass the focus to, and records the
// dialog's signals and its save step as strings in the order they happen.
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
    void storedShowValuesAndClicks_data();
    void storedShowValuesAndClicks();
    void okRunsItsStepsInOrder();
    void okRefusedBySaveSettingsKeepsTheDialogOpen();
    void cancelRunsItsStepsInOrder();
    void escAndCloseBoxDoWhatCancelDoes_data();
    void escAndCloseBoxDoWhatCancelDoes();
    void enterInAFieldPressesNoButton();
    void enterOnAFocusedButtonPressesIt();
    void tabFollowsTheFieldsAsTheyAreRead();

private:
    // Shows the dialog and gives it the focus, with the record of signals
    // started afresh.
    void open();
    // Another window of the program takes the focus.
    void activateOther();
    void focus(QWidget *window);
    // Adds a tariff line to the list and ticks it, as a line loaded from the stored settings would
    // be.
    void tickStoredLine(const QString &line);

    // A second top-level window of the program, so that the dialog can lose the focus without the
    // application losing it.
    std::unique_ptr<QWidget> m_other;
    FakeProcessStarter m_starter;
    // Declared after m_starter, which it holds, so it is destroyed first; cleanup also resets it
    // explicitly.
    std::unique_ptr<FrmOptions> m_options;
    // The dialog's signals in the order it sent them.
    QStringList m_calls;
};

void TestOptionsDialog::init()
{
    m_other = std::make_unique<QWidget>();
    m_other->resize(200, 50);
    m_other->show();
    // The other window is shown and exposed before the dialog exists, so activateOther always has
    // a real window to activate.
    QVERIFY(QTest::qWaitForWindowExposed(m_other.get()));
    m_options = std::make_unique<FrmOptions>(m_starter);
    m_calls.clear();
    FrmOptions *o = m_options.get();
    connect(o, &FrmOptions::activated, this, [this] { m_calls << QStringLiteral("activated"); });
    connect(o, &FrmOptions::languageApplied, this,
            [this](bool russian) { m_calls << languageApplied(russian); });
    connect(o, &FrmOptions::pokaz, this, [this] { m_calls << QStringLiteral("pokaz"); });
    // The save step the dialog calls on OK; answering Saved lets OK go on to close the dialog, as
    // the test with a refused save shows.
    o->setCommit([this](const StoredSettings &) {
        m_calls << QStringLiteral("saveSettings");
        return Settings::SaveOutcome::Saved;
    });
    connect(o, &FrmOptions::loadSettings, this,
            [this] { m_calls << QStringLiteral("loadSettings"); });
    connect(o, &FrmOptions::closed, this, [this] { m_calls << QStringLiteral("closed"); });
}

void TestOptionsDialog::cleanup()
{
    m_options.reset();
    m_other.reset();
}

void TestOptionsDialog::open()
{
    // Cleared before show, so the activation signals that showing and focusing cause are the first
    // entries.
    m_calls.clear();
    m_options->show();
    focus(m_options.get());
}

void TestOptionsDialog::activateOther()
{
    focus(m_other.get());
}

// Waits for the window itself to have the focus.
void TestOptionsDialog::focus(QWidget *window)
{
    window->activateWindow();
    // Activation reaches the window system asynchronously, so the focus window is polled until it
    // matches or the check times out.
    QTRY_COMPARE(QGuiApplication::focusWindow(), window->windowHandle());
}

void TestOptionsDialog::tickStoredLine(const QString &line)
{
    // The flag is set before the line is added, so the line goes in as one read from the stored
    // settings.
    m_options->TickFromFile = 1;
    m_options->AddTariffLine(line);
    // The added line is the last item in the list, so count() - 1 is its row.
    m_options->LstSpis->item(m_options->LstSpis->count() - 1)->setCheckState(Qt::Checked);
}

void TestOptionsDialog::windowIsFixedCentredTopmostWithACloseBox()
{
    // The size is given in twips and converted to pixels; equal minimum and maximum sizes mean the
    // user cannot resize the dialog.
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
    // The centres may differ by up to 2 pixels, to allow for rounding when the size is odd.
    QVERIFY((m_options->geometry().center() - screenCentre).manhattanLength() <= 2);
}

void TestOptionsDialog::activationShowsTheCommittedChoice_data()
{
    // Language 1 is Russian and any other value is English, so 7 shows English. AltMode 1 ticks
    // ChkMnu, 2 ticks ChkKey and 3 ticks both; 9 leaves both boxes as they were.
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
    // Before this, the opposite language button was ticked and its handler run, so activation must
    // undo that as well as set the boxes.
    m_options->ChkMnu->setChecked(false);
    m_options->ChkKey->setChecked(true);
    open();
    // The counting stops before anything else; the strip then writes its
    // captions in the committed language.
    QCOMPARE(m_calls, (QStringList{"activated", languageApplied(russian)}));
    QCOMPARE(m_options->OptRu->isChecked(), russian);
    QCOMPARE(m_options->OptEn->isChecked(), !russian);
    QCOMPARE(m_options->Frame1->title(),
             russian ? QStringLiteral("Коррекция") : QStringLiteral("Correction"));
    QCOMPARE(m_options->ChkMnu->isChecked(), mnuTicked);
    QCOMPARE(m_options->ChkKey->isChecked(), keyTicked);
    // Activation only reads Language; a 7 is shown as English but stays 7.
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
    // Each click on a box flips it from its committed state: ChkMnu goes off for AltMode 1, and
    // ChkKey goes on.
    QVERIFY(!m_options->ChkMnu->isChecked());
    QVERIFY(m_options->ChkKey->isChecked());
    m_calls.clear();
    activateOther();
    // Losing the focus sends none of the recorded signals.
    QCOMPARE(m_calls, QStringList());
    focus(m_options.get());
    // On reactivation the clicks are gone: English and AltMode 1 come back, which means ChkMnu
    // ticked and ChkKey not.
    QCOMPARE(m_calls, (QStringList{"activated", languageApplied(false)}));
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
    // The typed 5 replaces the 20 of the ticked line, so the fields no longer match it.
    QCOMPARE(m_options->TxtT1h->text(), QStringLiteral("5"));
    activateOther();
    // After deactivation the fields build the ticked line again, and the current tariff line
    // agrees.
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
    // OK puts the ticked line back just as deactivation does, and the dialog is hidden.
    QTest::mouseClick(m_options->CmdOK, Qt::LeftButton);
    QVERIFY(!m_options->isVisible());
    QCOMPARE(m_options->BuildTariffLine(), kNight);
}

// A message box or file dialog opened over the dialog is part of it: the
// values being typed stay, and the counting is neither resumed nor stopped
// again.
void TestOptionsDialog::aMessageBoxOverTheDialogKeepsItActive()
{
    tickStoredLine(kNight);
    open();
    m_options->TxtT1h->setFocus();
    m_options->TxtT1h->selectAll();
    QTest::keyClicks(m_options->TxtT1h, QStringLiteral("5"));
    bool shown = false;
    // A zero-delay timer runs inside the message box's own event loop; it checks that the box has
    // the focus and then accepts the box, so warning returns.
    QTimer::singleShot(0, this, [&shown] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            QTRY_COMPARE(QGuiApplication::focusWindow(), box->windowHandle());
            // Stays false when no modal message box is found, so the check after warning then
            // fails.
            shown = true;
            box->accept();
        }
    });
    QMessageBox::warning(m_options.get(), QStringLiteral("Kalvine"), QStringLiteral("message"));
    QVERIFY(shown);
    // The offscreen platform hands the focus back to no one; a desktop gives
    // it back to the dialog.
    focus(m_options.get());
    QCOMPARE(m_options->TxtT1h->text(), QStringLiteral("5"));
    // Only the first activation's two signals appear: the box coming and going adds no activation
    // of its own.
    QCOMPARE(m_calls, (QStringList{"activated", languageApplied(true)}));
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
    // A greyed box in either place leaves AltMode at the 5 it held before; only fully ticked or
    // unticked boxes give 0 to 3.
    QTest::newRow("greyed box leaves it") << Qt::PartiallyChecked << Qt::Checked << 5;
    QTest::newRow("other greyed box leaves it") << Qt::Checked << Qt::PartiallyChecked << 5;
}

void TestOptionsDialog::applyAltMode()
{
    QFETCH(Qt::CheckState, mnu);
    QFETCH(Qt::CheckState, key);
    QFETCH(int, altMode);
    m_options->AltMode = 5;
    // Tristate is switched on only for the box that is to be greyed, so the other box stays a
    // plain two-state box.
    m_options->ChkMnu->setTristate(mnu == Qt::PartiallyChecked);
    m_options->ChkKey->setTristate(key == Qt::PartiallyChecked);
    m_options->ChkMnu->setCheckState(mnu);
    m_options->ChkKey->setCheckState(key);
    m_options->ApplyAltMode();
    QCOMPARE(m_options->AltMode, qint16(altMode));
}

void TestOptionsDialog::storedShowValuesAndClicks_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<Qt::CheckState>("drawn");
    QTest::addColumn<int>("afterOneClick");
    QTest::addColumn<int>("afterTwoClicks");
    // Columns: the stored value, how the box is drawn for it, and the stored value after one and
    // after two clicks. A click on a greyed box gives 1, then 0.
    QTest::newRow("unticked") << 0 << Qt::Unchecked << 1 << 0;
    QTest::newRow("ticked") << 1 << Qt::Checked << 0 << 1;
    QTest::newRow("greyed") << 2 << Qt::PartiallyChecked << 1 << 0;
}

// A show box holds the stored 0, 1 or 2 and hands it back unchanged, drawn
// as a box of that state; the user's clicks then only ever tick and untick it.
void TestOptionsDialog::storedShowValuesAndClicks()
{
    QFETCH(int, stored);
    QFETCH(Qt::CheckState, drawn);
    QFETCH(int, afterOneClick);
    QFETCH(int, afterTwoClicks);
    StoredSettings settings;
    settings.showMoney = stored;
    m_options->showSettings(settings);
    open();
    QCheckBox *box = m_options->ChkMoney;
    // CheckValue reads back the stored 0, 1 or 2 from the box, and the edited settings carry the
    // same number.
    QCOMPARE(FrmOptions::CheckValue(box), stored);
    QCOMPARE(m_options->edited().showMoney, stored);

    // A reference box with the same text, font, parent and geometry is set to the expected state;
    // comparing the two grabbed images checks what is drawn, not only the check state.
    auto *reference = new QCheckBox(box->text(), box->parentWidget());
    reference->setFont(box->font());
    reference->setGeometry(box->geometry());
    reference->setCheckState(drawn);
    QCOMPARE(box->grab().toImage(), reference->grab().toImage());
    // Deleted before the clicks, because it lies over ChkMoney and would take them.
    delete reference;

    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(m_options->edited().showMoney, afterOneClick);
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(m_options->edited().showMoney, afterTwoClicks);
}

// The layout step gets the fields as they are with the choices still
// uncommitted; the save gets them with the language and the alternative
// controls committed, and the dialog still open.
void TestOptionsDialog::okRunsItsStepsInOrder()
{
    m_options->Language = 1;
    m_options->AltMode = 3;
    open();
    StoredSettings atPokaz, atSave;
    // Start values that a save which never runs would leave in place.
    qint16 statusAtSave = -1;
    bool visibleAtSave = false;
    // A local context object, so that the connection ends when the test returns and the lambda's
    // references cannot outlive these locals.
    QObject receiver;
    connect(m_options.get(), &FrmOptions::pokaz, &receiver,
            [&](const StoredSettings &edited) { atPokaz = edited; });
    // Given a nonzero value so the check at save time shows that OK has set it to 0 before calling
    // the save step.
    m_options->SaveStatus = 6;
    m_options->setCommit([&](const StoredSettings &edited) {
        m_calls << QStringLiteral("saveSettings");
        atSave = edited;
        statusAtSave = m_options->SaveStatus;
        visibleAtSave = m_options->isVisible();
        return Settings::SaveOutcome::Saved;
    });
    m_options->TxtOstR->setFocus();
    m_options->TxtOstR->selectAll();
    // 250 roubles reach the settings in kopecks: 250 × 100 = 25000.
    QTest::keyClicks(m_options->TxtOstR, QStringLiteral("250"));
    QTest::mouseClick(m_options->ChkMoney, Qt::LeftButton);
    QTest::mouseClick(m_options->OptEn, Qt::LeftButton);
    QTest::mouseClick(m_options->ChkKey, Qt::LeftButton);
    QTest::mouseClick(m_options->CmdOK, Qt::LeftButton);

    // pokaz comes first, with the language and the alternative controls uncommitted (1 and 3);
    // then English is committed and its captions applied, then the save runs with language 0 and
    // AltMode 1, and only after that does closed come.
    QCOMPARE(m_calls, (QStringList{"activated", languageApplied(true), "pokaz",
                                   languageApplied(false), "saveSettings", "closed"}));
    QCOMPARE(atPokaz.balance, qint64(25000));
    QCOMPARE(atPokaz.showMoney, 0);
    QCOMPARE(atPokaz.language, qint16(1));
    QCOMPARE(atPokaz.altMode, qint16(3));
    QCOMPARE(atSave.balance, qint64(25000));
    QCOMPARE(atSave.showMoney, 0);
    QCOMPARE(atSave.language, qint16(0));
    // ChkKey was unticked by the click, so only ChkMnu remains and AltMode is 1.
    QCOMPARE(atSave.altMode, qint16(1));
    QCOMPARE(statusAtSave, qint16(0));
    QVERIFY(visibleAtSave);

    QVERIFY(!m_options->isVisible());
    QCOMPARE(m_options->Language, qint16(0));
    QCOMPARE(m_options->AltMode, qint16(1));
    QCOMPARE(m_options->Frame1->title(), QStringLiteral("Correction"));
}

void TestOptionsDialog::okRefusedBySaveSettingsKeepsTheDialogOpen()
{
    m_options->Language = 1;
    open();
    m_options->setCommit([this](const StoredSettings &) {
        m_calls << QStringLiteral("saveSettings");
        return Settings::SaveOutcome::NoTick;
    });
    QTest::mouseClick(m_options->OptEn, Qt::LeftButton);
    QTest::mouseClick(m_options->CmdOK, Qt::LeftButton);

    // A NoTick answer keeps the dialog open, and no closed signal follows.
    QVERIFY(m_options->isVisible());
    QCOMPARE(m_calls, (QStringList{"activated", languageApplied(true), "pokaz",
                                   languageApplied(false), "saveSettings"}));
    // What came before the save stays in effect.
    QCOMPARE(m_options->Language, qint16(0));
    QCOMPARE(m_options->Frame1->title(), QStringLiteral("Correction"));

    QTest::mouseClick(m_options->CmdCancel, Qt::LeftButton);
    QVERIFY(!m_options->isVisible());
    // Cancel after a refused save adds only loadSettings and closed.
    QCOMPARE(m_calls, (QStringList{"activated", languageApplied(true), "pokaz",
                                   languageApplied(false), "saveSettings", "loadSettings",
                                   "closed"}));
}

void TestOptionsDialog::cancelRunsItsStepsInOrder()
{
    m_options->Language = 1;
    open();
    // Each auto-start box of the three program slots is clicked once; by the time loadSettings
    // fires, all of them read unticked, and the settings it hands over mark no slot to start.
    for (QCheckBox *box : m_options->ChkFil)
        QTest::mouseClick(box, Qt::LeftButton);
    QList<bool> autoTicksAtLoad;
    QList<bool> autoStartsGiven;
    bool visibleAtLoad = false;
    QObject receiver;
    connect(m_options.get(), &FrmOptions::loadSettings, &receiver,
            [&](const StoredSettings &current) {
                for (QCheckBox *box : m_options->ChkFil)
                    autoTicksAtLoad << box->isChecked();
                for (const ProgramSlot &slot : current.programs)
                    autoStartsGiven << slot.autoStart;
                visibleAtLoad = m_options->isVisible();
                // Changing the language inside the handler shows that Cancel writes no captions
                // afterwards: the title stays in Russian.
                m_options->Language = 0; // as if the file held English
            });
    QTest::mouseClick(m_options->CmdCancel, Qt::LeftButton);

    QCOMPARE(m_calls,
             (QStringList{"activated", languageApplied(true), "loadSettings", "closed"}));
    QCOMPARE(autoTicksAtLoad, (QList<bool>{false, false, false}));
    QCOMPARE(autoStartsGiven, (QList<bool>{false, false, false}));
    QVERIFY(visibleAtLoad);
    QVERIFY(!m_options->isVisible());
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
    // Becomes null if the dialog is deleted; the dialog must survive, since delete-on-close is
    // off.
    QPointer<FrmOptions> dialog = m_options.get();
    if (esc) {
        m_options->TxtT1h->setFocus();
        QTest::keyClick(m_options->TxtT1h, Qt::Key_Escape);
    } else {
        m_options->close();
    }
    // Lets a close or deletion queued by the key or the close box take effect before the checks.
    QCoreApplication::processEvents();
    QVERIFY(dialog);
    QVERIFY(!m_options->isVisible());
    QCOMPARE(m_calls,
             (QStringList{"activated", languageApplied(true), "loadSettings", "closed"}));
    // It opens again as before.
    activateOther();
    open();
    QVERIFY(m_options->isVisible());
    QCOMPARE(m_calls, (QStringList{"activated", languageApplied(true)}));
}

void TestOptionsDialog::enterInAFieldPressesNoButton()
{
    open();
    m_options->TxtT1h->setFocus();
    QTest::keyClick(m_options->TxtT1h, Qt::Key_Return);
    // Both the main Return key and the keypad Enter are sent; neither closes the dialog, and the
    // field keeps its 20 from creation.
    QTest::keyClick(m_options->TxtT1h, Qt::Key_Enter);
    QVERIFY(m_options->isVisible());
    QCOMPARE(m_calls, (QStringList{"activated", languageApplied(true)}));
    QCOMPARE(m_options->TxtT1h->text(), QStringLiteral("20"));
}

// Enter on a focused button presses it, as Space does: on Cancel the dialog
// closes as Cancel closes it.
void TestOptionsDialog::enterOnAFocusedButtonPressesIt()
{
    open();
    m_options->CmdCancel->setFocus();
    QTest::keyClick(m_options->CmdCancel, Qt::Key_Return);
    QVERIFY(!m_options->isVisible());
    // Only checks that the Cancel steps ran; their order is checked by the Cancel test above.
    QVERIFY(m_calls.contains(QStringLiteral("loadSettings")));
    QVERIFY(m_calls.contains(QStringLiteral("closed")));
}

// Tab goes from field to field as they are read: the program slots row by
// row, the language, the alternative controls, the tariff's hours and
// price, the list, the balance's roubles before its kopecks, the
// correction, the counters shown, OK and Cancel; Shift+Tab goes back.
void TestOptionsDialog::tabFollowsTheFieldsAsTheyAreRead()
{
    open();
    // Three program slots, each as file field, two buttons and auto-start box, then the rest in
    // reading order; only the Russian language button is listed.
    const QList<QWidget *> expected{
        m_options->TxtFile[0], m_options->CmdF1[0], m_options->CmdB1[0], m_options->ChkFil[0],
        m_options->TxtFile[1], m_options->CmdF1[1], m_options->CmdB1[1], m_options->ChkFil[1],
        m_options->TxtFile[2], m_options->CmdF1[2], m_options->CmdB1[2], m_options->ChkFil[2],
        m_options->OptRu,      m_options->ChkMnu,   m_options->ChkKey,   m_options->TxtT1h,
        m_options->TxtT1m,     m_options->TxtT2h,   m_options->TxtT2m,   m_options->TxtTarRub,
        m_options->TxtTarKop,  m_options->LstSpis,  m_options->CmdAdd,   m_options->CmdDel,
        m_options->TxtOstR,    m_options->TxtOstK,  m_options->TxtKor,   m_options->ChkMoney,
        m_options->ChkOstat,   m_options->ChkTsys,  m_options->CmdOK,    m_options->CmdCancel};
    // Starts with a Tab-reason focus, so the walk begins as a user's first Tab into the dialog
    // would.
    m_options->TxtFile[0]->setFocus(Qt::TabFocusReason);
    QList<QWidget *> seen{QApplication::focusWidget()};
    // Tab is pressed until one widget has been collected for each expected entry; scroll bars that
    // take the focus are pressed past without being counted.
    while (seen.size() < expected.size()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // A scroll bar that takes the focus lies right after its field.
        if (qobject_cast<QScrollBar *>(QApplication::focusWidget()))
            continue;
        seen << QApplication::focusWidget();
    }
    QCOMPARE(seen, expected);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // One more Tab after Cancel, past any scroll bars, must wrap round to the first file field.
    while (qobject_cast<QScrollBar *>(QApplication::focusWidget()))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_options->TxtFile[0]);
}

QTEST_MAIN(TestOptionsDialog)
#include "TestOptionsDialog.moc"
