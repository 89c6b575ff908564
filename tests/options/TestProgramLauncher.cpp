// The program slots of the options dialog: how a slot's text becomes a
// program and its arguments, the warning when nothing starts, Run with real
// programs and the Cancel that follows it, and Browse with its filter.
#include "options/CommonDialog.h"
#include "options/FrmOptions.h"
#include "options/RunProgram.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/SystemProcessStarter.h"
#include "../support/FakeProcessStarter.h"
#include "../support/TestFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <memory>

namespace {

// Title that every run warning must carry; each failure test compares it exactly.
const QString kTitle = QStringLiteral("Автозапуск");
// Middle line of every run warning: the box text is three lines joined by '\r', namely the reason,
// this sentence, then the command exactly as it stood in the slot.
const QString kNotAProgram = QStringLiteral("Файл не найден или не является программным.");
// Slot 1's stored text; after Run the dialog reloads m_stored, so this text must replace whatever
// the user typed.
const QString kStoredPath = QStringLiteral("/usr/bin/stored-program");

} // namespace

// Drives the options dialog's program slots, through clicks and through direct RunProgram calls;
// init builds a fresh dialog on the system starter for each test row, and tests that must not
// start processes switch it to m_fake.
class TestProgramLauncher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void commandWords_data();
    void commandWords();
    void nothingStartsWithoutAProgram_data();
    void nothingStartsWithoutAProgram();
    void theStarterSaysWhyInTheFirstLine();
    void runFailureWarnsWithTheSystemsWords_data();
    void runFailureWarnsWithTheSystemsWords();
    void runClosesTheDialogOnlyAfterTheWarning();
    void runStartsTheProgramAndClosesLikeCancel_data();
    void runStartsTheProgramAndClosesLikeCancel();
    void qtFilter_data();
    void qtFilter();
    void browse_data();
    void browse();
    void browseOpensOnRunnableFilesAndKeepsTheLanguagesFilter_data();
    void browseOpensOnRunnableFilesAndKeepsTheLanguagesFilter();

private:
    // The command with %dir standing for the temporary folder.
    QString inDir(QString command) const;
    // Writes into path a shell script that records its arguments in m_marker; it needs m_marker
    // set first, as initTestCase does.
    void writeScript(const QString &path);
    // Shows the dialog with the stored slots and gives it the focus.
    void open();

    // Holds the scripts, the test files and the marker; initTestCase insists its path has no
    // blank, so the only blanks in the commands are the ones the rows put there.
    QTemporaryDir m_dir;
    // The file the scripts write; its appearance is the only sign that a real program ran.
    QString m_marker;
    // Created in init and destroyed in cleanup, so each row starts from a dialog that has just
    // shown m_stored.
    std::unique_ptr<FrmOptions> m_options;
    // Records start requests instead of starting processes; the dialog uses it only after
    // setProcessStarter, and RunProgram uses it when passed directly.
    FakeProcessStarter m_fake;
    // Stands for the settings file: init shows it, and the loadSettings handler shows it again, as
    // Cancel's reload would.
    StoredSettings m_stored;
    // The dialog's loadSettings and closed signals in the order they came, so a test can check
    // that the reload precedes the close.
    QStringList m_calls;
};

QString TestProgramLauncher::inDir(QString command) const
{
    // Applied both to commands and to expected program paths, so the data rows do not depend on
    // where the temporary folder lies.
    return command.replace(QLatin1String("%dir"), m_dir.path());
}

// The script writes its arguments one a line into the marker file, all at
// once, so the test never reads half of it.
void TestProgramLauncher::writeScript(const QString &path)
{
    // The marker path in the file system's byte encoding, spliced into the script between single
    // quotes.
    const QByteArray marker = QFile::encodeName(m_marker);
    QVERIFY(writeBytes(path, "#!/bin/sh\n"
                             "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + marker
                                 + ".part'\n"
                                   "mv '" + marker + ".part' '" + marker + "'\n"));
    // The owner's execute bit is enough for this process, and the system starter it uses, to run
    // the script.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestProgramLauncher::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A blank here would add blanks to every command and change the split rows: "%dir/my
    // programs/write marker -x" would no longer yield "%dir/my" as its program.
    QVERIFY(!m_dir.path().contains(u' '));
    m_marker = m_dir.filePath(QStringLiteral("marker"));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("my programs")));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("bin")));
    // A runnable path with blanks, reached only by whole-path detection or by quoting.
    writeScript(inDir(QStringLiteral("%dir/my programs/write marker")));
    // Lies in the folder put on PATH below, so a bare name finds it.
    writeScript(inDir(QStringLiteral("%dir/bin/kalvine-write-marker")));
    // Exists but is not executable, which the failure rows expect to give EACCES.
    QVERIFY(writeBytes(inDir(QStringLiteral("%dir/my programs/read me.txt")), "text\n"));
    // Marked executable but neither a binary nor a script with #!.
    const QString noInterpreter = inDir(QStringLiteral("%dir/my programs/no interpreter"));
    // No #! line and no binary header, so the system refuses it with ENOEXEC rather than running a
    // shell.
    QVERIFY(writeBytes(noInterpreter, "echo hello\n"));
    QVERIFY(QFile::setPermissions(noInterpreter,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Prepends the bin folder to this process's PATH, so the system starter finds the script by
    // its bare name while an unknown name still fails with ENOENT.
    qputenv("PATH", QFile::encodeName(m_dir.filePath(QStringLiteral("bin"))) + ':'
                        + qgetenv("PATH"));
}

void TestProgramLauncher::init()
{
    // Empties the records of shown boxes and asked file dialogs, so each row's counts start at
    // zero.
    MessageBox::clearShown();
    FileDialog::clearAsked();
    // Without this, a marker left by an earlier row would satisfy the wait in
    // runStartsTheProgramAndClosesLikeCancel at once.
    QFile::remove(m_marker);
    m_fake = FakeProcessStarter();
    m_stored = StoredSettings();
    // Slot 1 is stored with its box ticked; after Run both the text and the tick must come back.
    m_stored.programs[1] = {kStoredPath, true};
    // The real starter by default: runFailureWarnsWithTheSystemsWords needs the system's own errno
    // texts.
    m_options = std::make_unique<FrmOptions>(SystemProcessStarter::instance());
    m_options->showSettings(m_stored);
    // Cleared after the first showSettings and before the connections, so the initial fill is
    // never counted.
    m_calls.clear();
    // The strip's part of Cancel: it reads the settings file again and shows it.
    connect(m_options.get(), &FrmOptions::loadSettings, this, [this] {
        m_calls << QStringLiteral("loadSettings");
        // Re-showing m_stored is what makes unsaved typed text give way to the stored text.
        m_options->showSettings(m_stored);
    });
    connect(m_options.get(), &FrmOptions::closed, this,
            [this] { m_calls << QStringLiteral("closed"); });
}

void TestProgramLauncher::cleanup()
{
    // Destroys the dialog, and with it its connections to this object, before the next init
    // replaces it.
    m_options.reset();
}

void TestProgramLauncher::open()
{
    m_options->show();
    m_options->activateWindow();
    // Waits until the window system actually focuses the dialog; clicks and key presses sent
    // earlier might not reach it.
    QTRY_COMPARE(QGuiApplication::focusWindow(), m_options->windowHandle());
}

void TestProgramLauncher::commandWords_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");

    // The whole text names an existing file, so its blanks are not separators.
    QTest::newRow("an existing path with blanks is taken whole")
        << "%dir/my programs/write marker" << "%dir/my programs/write marker" << QStringList();
    // An existing folder is taken whole as well; the run rows below show that starting it then
    // fails with EACCES.
    QTest::newRow("an existing folder with blanks is taken whole")
        << "%dir/my programs" << "%dir/my programs" << QStringList();
    // The whole text names nothing, so it splits at blanks the way a shell would.
    QTest::newRow("a missing path with blanks is split")
        << "%dir/my programs/missing program" << "%dir/my"
        << QStringList{"programs/missing", "program"};
    // With an argument added the whole text is no file, so even an existing path is split; only
    // quotes keep it whole.
    QTest::newRow("a path with blanks and arguments is split")
        << "%dir/my programs/write marker -x" << "%dir/my"
        << QStringList{"programs/write", "marker", "-x"};
    QTest::newRow("a quoted path with blanks and arguments")
        << "'%dir/my programs/write marker' --flag \"two words\""
        << "%dir/my programs/write marker" << QStringList{"--flag", "two words"};
    QTest::newRow("one word") << "firefox" << "firefox" << QStringList();
    QTest::newRow("blanks and tabs around and between words")
        << "  prog \t a   b  " << "prog" << QStringList{"a", "b"};
    // Inside double quotes a backslash escapes only ", $ and another backslash; before any other
    // character, as in "a\b", it stays.
    QTest::newRow("double quotes")
        << R"(prog "two words" "say \"hi\"" "a\b" "\$HOME" "back\\slash")" << "prog"
        << QStringList{"two words", R"(say "hi")", R"(a\b)", "$HOME", R"(back\slash)"};
    // Inside single quotes every character is literal, backslashes and double quotes included.
    QTest::newRow("single quotes keep backslashes and double quotes")
        << R"(prog 'two words' 'a\b' 'say "hi"')" << "prog"
        << QStringList{"two words", R"(a\b)", R"(say "hi")"};
    // Outside quotes a backslash escapes whatever character follows it, a blank included.
    QTest::newRow("backslashes outside quotes")
        << R"(prog two\ words \'x\' back\\slash \"q)" << "prog"
        << QStringList{"two words", "'x'", R"(back\slash)", R"("q)"};
    // Adjacent quoted and unquoted parts form one word: --name= plus "a b" plus 'c d' plus e gives
    // "--name=a bc de".
    QTest::newRow("quoted parts join into one word")
        << R"(prog --name="a b"'c d'e)" << "prog" << QStringList{"--name=a bc de"};
    QTest::newRow("empty quotes are empty arguments")
        << R"(prog "" '' x)" << "prog" << QStringList{"", "", "x"};
    QTest::newRow("a quoted program name") << R"("my prog" x)" << "my prog" << QStringList{"x"};
    // The words go to the program literally: no variable, tilde or glob expansion, and operators
    // are ordinary words.
    QTest::newRow("nothing is expanded and no shell operator acts")
        << "prog $HOME ~ *.txt a;b | c && d $(id) `id` > out" << "prog"
        << QStringList{"$HOME", "~", "*.txt", "a;b", "|", "c", "&&", "d", "$(id)", "`id`", ">",
                       "out"};
    QTest::newRow("an unclosed quote runs to the end")
        << R"(prog "open ended)" << "prog" << QStringList{"open ended"};
    QTest::newRow("a backslash at the end stays") << R"(prog a\)" << "prog" << QStringList{R"(a\)"};
    // Each backslash-newline pair is removed, so "ab" and "cd" join into "abcd" while " x" becomes
    // a separate word.
    QTest::newRow("a backslash before a line end joins the lines")
        << "prog ab\\\ncd \\\n x" << "prog" << QStringList{"abcd", "x"};
}

void TestProgramLauncher::commandWords()
{
    QFETCH(QString, command);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    // A null parent; no warning is expected here because the fake reports no failure unless one is
    // set.
    RunProgram(inDir(command), m_fake, nullptr);
    // Exactly one start request per command, whatever its quoting.
    QCOMPARE(m_fake.calls.size(), 1);
    QCOMPARE(m_fake.calls.at(0).program, inDir(program));
    QCOMPARE(m_fake.calls.at(0).arguments, arguments);
    QCOMPARE(MessageBox::shown().size(), 0);
}

void TestProgramLauncher::nothingStartsWithoutAProgram_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("empty slot") << QString();
    QTest::newRow("blanks only") << QStringLiteral("  \t ");
}

// Run on an empty slot, clicked as the user does.
void TestProgramLauncher::nothingStartsWithoutAProgram()
{
    QFETCH(QString, command);
    // With the fake in place, a zero call count shows that RunProgram never asks the starter when
    // the slot has no program.
    m_options->setProcessStarter(m_fake);
    open();
    m_options->TxtFile[2]->setText(command);
    // Preset answer for the warning, which the click below opens.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(m_options->CmdF1[2], Qt::LeftButton);

    QCOMPARE(m_fake.calls.size(), 0);
    QCOMPARE(MessageBox::shown().size(), 1);
    const MessageBox::Shown box = MessageBox::shown().at(0);
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.title, kTitle);
    // For a blank slot the dialog writes the system's ENOENT text itself, and the third line keeps
    // the command as typed, blanks and tabs included.
    QCOMPARE(box.text.split(u'\r'),
             (QStringList{qt_error_string(ENOENT), kNotAProgram, command}));
    // Lines are separated by '\r' only; no '\n' may appear.
    QVERIFY(!box.text.contains(u'\n'));
}

void TestProgramLauncher::theStarterSaysWhyInTheFirstLine()
{
    // The quoted argument makes "%dir/missing" the program the fake is asked to start.
    const QString command = inDir(QStringLiteral("%dir/missing \"an argument\""));
    // The fake fails with this text; the warning's first line must be this text verbatim, not an
    // errno text.
    m_fake.failure = QStringLiteral("Text of the starter");
    MessageBox::setNextAnswer(QMessageBox::Ok);
    RunProgram(command, m_fake, nullptr);

    QCOMPARE(m_fake.calls.size(), 1);
    QCOMPARE(m_fake.calls.at(0).program, inDir(QStringLiteral("%dir/missing")));
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().at(0).icon, QMessageBox::Warning);
    QCOMPARE(MessageBox::shown().at(0).title, kTitle);
    QCOMPARE(MessageBox::shown().at(0).text,
             QStringLiteral("Text of the starter") + u'\r' + kNotAProgram + u'\r' + command);
}

void TestProgramLauncher::runFailureWarnsWithTheSystemsWords_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("error");
    // An empty slot yields ENOENT without any start attempt.
    QTest::newRow("empty slot") << "" << ENOENT;
    QTest::newRow("missing file") << "%dir/my programs/missing" << ENOENT;
    QTest::newRow("missing file with an argument") << "%dir/missing --version" << ENOENT;
    // A bare name that no PATH folder holds also gives ENOENT.
    QTest::newRow("missing program name") << "kalvine-no-such-program -x" << ENOENT;
    QTest::newRow("a file that is not executable") << "%dir/my programs/read me.txt" << EACCES;
    // A folder can be opened but not executed, hence EACCES rather than ENOENT.
    QTest::newRow("a folder") << "%dir/my programs" << EACCES;
    // ENOEXEC shows the system starter does not hand a file without #! to a shell.
    QTest::newRow("executable text without an interpreter")
        << "%dir/my programs/no interpreter" << ENOEXEC;
}

// The dialog's own starter is the system's: what the user reads first is
// what the system says about the file.
void TestProgramLauncher::runFailureWarnsWithTheSystemsWords()
{
    QFETCH(QString, command);
    QFETCH(int, error);
    command = inDir(command);
    open();
    m_options->TxtFile[0]->setText(command);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(m_options->CmdF1[0], Qt::LeftButton);

    QCOMPARE(MessageBox::shown().size(), 1);
    const MessageBox::Shown box = MessageBox::shown().at(0);
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.title, kTitle);
    // The first line is qt_error_string of the errno the system reported, so the user reads the
    // system's own wording.
    QCOMPARE(box.text, qt_error_string(error) + u'\r' + kNotAProgram + u'\r' + command);
    QVERIFY(!m_options->isVisible());
    // Even a failed Run closes the dialog the way Cancel does: the reload comes first, then
    // closed.
    QCOMPARE(m_calls, (QStringList{"loadSettings", "closed"}));
}

void TestProgramLauncher::runClosesTheDialogOnlyAfterTheWarning()
{
    m_options->setProcessStarter(m_fake);
    open();
    // An empty slot guarantees the warning without any start.
    m_options->TxtFile[0]->clear();
    bool sawBox = false;
    bool dialogOpenUnderBox = false;
    QWidget *boxParent = nullptr;
    QStringList callsWhileShown;
    // Zero-delay timer; it fires inside the event loop of the modal box that the click below
    // opens, so it can inspect the box and dismiss it. If no modal box is up then, sawBox stays
    // false and the test fails.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        sawBox = true;
        boxParent = box->parentWidget();
        dialogOpenUnderBox = m_options->isVisible();
        // Must stay empty: the reload and the close happen only after the user dismisses the
        // warning.
        callsWhileShown = m_calls;
        // Dismisses the box as the user would; the click on Run returns only after this.
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(m_options->CmdF1[0], Qt::LeftButton);

    QVERIFY(sawBox);
    // The box is owned by the dialog, so it appears over the dialog.
    QCOMPARE(boxParent, m_options.get());
    QVERIFY(dialogOpenUnderBox);
    QCOMPARE(callsWhileShown, QStringList());
    QVERIFY(!m_options->isVisible());
    QCOMPARE(m_calls, (QStringList{"loadSettings", "closed"}));
}

void TestProgramLauncher::runStartsTheProgramAndClosesLikeCancel_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("a path with blanks")
        << "%dir/my programs/write marker" << QStringList();
    QTest::newRow("a quoted path with quoted arguments")
        << R"('%dir/my programs/write marker' "two words" three 'a;b' $HOME)"
        << QStringList{"two words", "three", "a;b", "$HOME"};
    QTest::newRow("a program found in PATH")
        << R"(kalvine-write-marker "two  blanks" *)" << QStringList{"two  blanks", "*"};
}

// The user types a command into a slot and presses Run: the program starts,
// and the dialog closes as Cancel closes it, so the typed text, never saved,
// gives way to the stored one.
void TestProgramLauncher::runStartsTheProgramAndClosesLikeCancel()
{
    QFETCH(QString, command);
    QFETCH(QStringList, arguments);
    open();
    m_options->TxtFile[1]->clear();
    // Typed key by key into slot 1, so the text is edited but never saved.
    QTest::keyClicks(m_options->TxtFile[1], inDir(command));
    QTest::mouseClick(m_options->CmdF1[1], Qt::LeftButton);

    // The program runs apart from this process; the script's rename makes the marker appear whole,
    // and the wait allows up to ten seconds for it.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_marker), 10000);
    QByteArray expected;
    // The script prints each argument on its own line, so no arguments means an empty marker.
    for (const QString &argument : arguments)
        expected += argument.toUtf8() + '\n';
    QCOMPARE(readBytes(m_marker), expected);
    QCOMPARE(MessageBox::shown().size(), 0);
    QVERIFY(!m_options->isVisible());
    QCOMPARE(m_calls, (QStringList{"loadSettings", "closed"}));
    QCOMPARE(m_options->TxtFile[1]->text(), kStoredPath);
    // The reload also restores the stored tick.
    QVERIFY(m_options->ChkFil[1]->isChecked());
}

void TestProgramLauncher::qtFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("qtForm");
    // A description|patterns pair becomes Qt's "description (patterns)" form, with semicolons
    // turned into blanks.
    QTest::newRow("Russian") << "Программы (*.exe;*.com;*.bat)|*.exe;*.com;*.bat"
                             << "Программы (*.exe *.com *.bat)";
    QTest::newRow("English") << "Programs (*.exe;*.com;*.bat)|*.exe;*.com;*.bat"
                             << "Programs (*.exe *.com *.bat)";
    QTest::newRow("patterns only after the bar")
        << "Scripts|*.sh;*.py" << "Scripts (*.sh *.py)";
    // Several pairs are joined by ";;".
    QTest::newRow("two pairs") << "Text (*.txt)|*.txt|Pictures|*.png;*.jpg"
                               << "Text (*.txt);;Pictures (*.png *.jpg)";
    // Patterns in parentheses within the description are replaced by those after the bar: "Old
    // (*.old)|*.new" gives "Old (*.new)".
    QTest::newRow("patterns in the description give way to those after the bar")
        << "Old (*.old)|*.new" << "Old (*.new)";
    // Empty patterns between semicolons are dropped.
    QTest::newRow("empty patterns between semicolons") << "Any|*;;" << "Any (*)";
    // Without a description only the patterns remain.
    QTest::newRow("no description") << "|*.exe" << "*.exe";
    QTest::newRow("empty") << "" << "";
}

void TestProgramLauncher::qtFilter()
{
    QFETCH(QString, filter);
    QFETCH(QString, qtForm);
    QCOMPARE(FrmOptions::QtFilter(filter), qtForm);
}

void TestProgramLauncher::browse_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("slotText");
    QTest::addColumn<QString>("fileName");
    const QString chosen = QStringLiteral("/opt/my tools/dial helper");
    for (int slot = 0; slot < 3; ++slot) {
        // A chosen file, blanks included, lands in the clicked slot and becomes the dialog's
        // remembered FileName.
        QTest::addRow("slot %d, file chosen", slot) << slot << chosen << chosen << chosen;
        // Cancelling leaves both the slot text and the remembered FileName as they were.
        QTest::addRow("slot %d, cancelled", slot) << slot << QString() << "/usr/bin/old"
                                                  << "/previous/choice";
    }
}

void TestProgramLauncher::browse()
{
    QFETCH(int, slot);
    QFETCH(QString, answer);
    QFETCH(QString, slotText);
    QFETCH(QString, fileName);
    open();
    // A known earlier choice, so the cancelled rows can show that Browse leaves it alone.
    m_options->CommonDialog1->FileName = QStringLiteral("/previous/choice");
    const QStringList others = {"/usr/bin/first", "/usr/bin/second", "/usr/bin/third"};
    for (int i = 0; i < 3; ++i)
        m_options->TxtFile[i]->setText(i == slot ? QStringLiteral("/usr/bin/old") : others[i]);
    // An empty answer stands for the user cancelling the file dialog.
    FileDialog::setNextFileName(answer);
    QTest::mouseClick(m_options->CmdB1[slot], Qt::LeftButton);

    // One file dialog per click.
    QCOMPARE(FileDialog::askedFilters().size(), 1);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(m_options->TxtFile[i]->text(), i == slot ? slotText : others[i]);
    QCOMPARE(m_options->CommonDialog1->FileName, fileName);
    // Browse neither runs nor closes anything.
    QVERIFY(m_options->isVisible());
    // Neither loadSettings nor closed may fire.
    QCOMPARE(m_calls, QStringList());
    QCOMPARE(MessageBox::shown().size(), 0);
}

void TestProgramLauncher::browseOpensOnRunnableFilesAndKeepsTheLanguagesFilter_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("opening");
    QTest::newRow("Russian")
        << 1 << "Программы (*.exe *.com *.bat);;Исполняемые файлы (*);;Все файлы (*)"
        << "Исполняемые файлы (*)";
    QTest::newRow("English")
        << 0 << "Programs (*.exe *.com *.bat);;Executable files (*);;All files (*)"
        << "Executable files (*)";
}

void TestProgramLauncher::browseOpensOnRunnableFilesAndKeepsTheLanguagesFilter()
{
    QFETCH(int, language);
    QFETCH(QString, filter);
    QFETCH(QString, opening);
    // Activation writes the committed language's texts, as Ru and En do.
    m_options->Language = qint16(language);
    // Ru or En is called again after activation; the Browse filter must still be that language's.
    open();
    (language == 1 ? m_options->Ru() : m_options->En());
    // Cancelling here, since only the filters given to the dialog are checked.
    FileDialog::setNextFileName(QString());
    QTest::mouseClick(m_options->CmdB1[0], Qt::LeftButton);
    // All three filters are offered: the extension filter, the executables filter, then all files.
    QCOMPARE(FileDialog::askedFilters(), QStringList{filter});
    // Linux programs have no extension: it opens on the runnable files.
    QCOMPARE(FileDialog::openingFilters(), QStringList{opening});
}

QTEST_MAIN(TestProgramLauncher)
#include "TestProgramLauncher.moc"
