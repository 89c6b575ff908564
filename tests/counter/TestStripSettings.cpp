// The settings file as the strip and the options dialog meet it: what a
// start-up shows in both windows, what OK, Cancel, the exit and a click on
// the strip read and write, and what stays in force when the file cannot be
// read or written.
#include "../support/FileAccessGuard.h"
#include "../support/TestFiles.h"
#include "../support/StripRig.h"
#include "counter/FrmKalvine.h"
#include "options/FrmOptions.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "settings/AppDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <clocale>
#include <memory>

namespace {

// The ticks of the tariff list, one character a line: "1" ticked, "0" not.
QString ticks(const QListWidget *list)
{
    // One character per line in list order, so three lines with the first and last ticked give
    // "101".
    QString out;
    for (int i = 0; i < list->count(); ++i)
        out += list->item(i)->checkState() == Qt::Checked ? u'1' : u'0';
    return out;
}

QStringList lines(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Titles of the tariff list error box in each language, used by the refused OK rows.
const QString kRuTariffTitle = QStringLiteral("Ошибка в списке тарифов");
const QString kEnTariffTitle = QStringLiteral("Mistake in the list of the tariffs");

} // namespace

class TestStripSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startWithoutFileFillsBothWindows();
    void tickedSlotsStartInOrder();
    void warningsLeaveTheStripUsable();
    void altModeShowsInTheBoxes_data();
    void altModeShowsInTheBoxes();
    void language_data();
    void language();
    void storedTicksInTheList();
    void programSlotsWrittenByOk_data();
    void programSlotsWrittenByOk();
    void refusedOkLeavesFileAlone_data();
    void refusedOkLeavesFileAlone();
    void cancelRestoresPositionLayoutAndBalance();
    void okKeepsWhatTheFileHoldsBesides();
    void exitWritesOnlyBalanceAndPosition();
    void activationRereadsListAndSlots();
    void activationWaitsWhileTheDialogIsOpen();
    void unwritableFileWarnsOnce_data();
    void unwritableFileWarnsOnce();
    void confirmedSettingsStayWhenTheFileCannotTakeThem();
    void unreadableFileIsNeverWrittenInTheRun();
    void greyedBoxOnlyFromTheFile();
    void balanceCounterInTheLocalesSeparator_data();
    void balanceCounterInTheLocalesSeparator();
    void positionOffEveryScreenTakesTheDefault_data();
    void positionOffEveryScreenTakesTheDefault();

private:
    // Always the kalvine.ini inside this test's temporary folder.
    QString iniPath() const { return m_dir->filePath(QStringLiteral("kalvine.ini")); }
    // Loads the strip from a file holding these bytes.
    void startWith(const QByteArray &bytes);
    void clickStrip();
    // Any box not expected is answered too, so a fault fails the test
    // instead of waiting for a user.
    static void answerNextBox() { MessageBox::setNextAnswer(QMessageBox::Ok); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StripRig> m_rig;
    FrmKalvine *m_strip = nullptr;
    // The strip's own options dialog, fetched once in init; it lives only as long as m_rig.
    FrmOptions *o = nullptr;
};

void TestStripSettings::init()
{
    // The C library locale is fixed as well, so only the Qt default locale decides the separators
    // the tests expect.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Ticked program slots start nothing real.
    m_rig = std::make_unique<StripRig>(m_dir->path());
    m_strip = &m_rig->strip;
    // The dialog exists as soon as the strip does, before any Form_Load.
    o = m_strip->options();
    MessageBox::clearShown();
    // Answers the first box ahead, so a box raised by a fault cannot block the test.
    answerNextBox();
}

void TestStripSettings::cleanup()
{
    m_strip->Timer1->stop();
    m_strip = nullptr;
    m_rig.reset();
    // Give back whatever a test took away, so the folder can be removed.
    QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                             | QFileDevice::ExeOwner);
    // Gives the file read and write back after tests that left it write-only, before the folder is
    // removed.
    QFile::setPermissions(iniPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_dir.reset();
}

void TestStripSettings::startWith(const QByteArray &bytes)
{
    // The bytes are written before Form_Load so the load reads exactly these.
    QVERIFY(writeBytes(iniPath(), bytes));
    m_strip->Form_Load();
}

// The user clicks the strip, which becomes the program's active window.
void TestStripSettings::clickStrip()
{
    // The timer stops first so no tick runs while waiting; qWaitForWindowActive fails the test if
    // the window never becomes active.
    m_strip->Timer1->stop();
    m_strip->show();
    m_strip->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_strip));
}

void TestStripSettings::startWithoutFileFillsBothWindows()
{
    m_strip->Form_Load();

    // With no file, Form_Load writes the default file and both windows show what it holds.
    QCOMPARE(readBytes(iniPath()), kDefaultFile);
    QCOMPARE(lines(o->LstSpis), (QStringList{kNight, kDay}));
    QCOMPARE(ticks(o->LstSpis), QStringLiteral("10"));
    // The ticked line is the tariff the counters price by.
    QCOMPARE(o->TxtTarRub->text().toInt(), 16);
    QCOMPARE(o->TxtTarKop->text(), QStringLiteral("70"));
    QCOMPARE(m_strip->meter().tariff().price, 1670);
    QCOMPARE(o->TxtFile[0]->text(), QStringLiteral("/usr/bin/x-www-browser"));
    QVERIFY(!o->ChkFil[0]->isChecked());
    QCOMPARE(o->TxtFile[1]->text(), QString());
    QCOMPARE(o->TxtFile[2]->text(), QString());
    QCOMPARE(m_strip->LblOstat->text(), QStringLiteral("100,00"));
    // 100,00 is held as 10000 hundredths.
    QCOMPARE(m_strip->meter().runningBalance(), 10000);
    QCOMPARE(o->TxtOstR->text(), QStringLiteral("100"));
    QCOMPARE(o->TxtOstK->text(), QStringLiteral("00"));
    QCOMPARE(o->TxtKor->text(), QStringLiteral("5"));
    QCOMPARE(o->Language, qint16(1));
    QVERIFY(o->OptRu->isChecked());
    QCOMPARE(o->AltMode, qint16(1));
    QVERIFY(o->ChkMnu->isChecked());
    QVERIFY(!o->ChkKey->isChecked());
    // The position is checked in twips: 6030 across, -30 down, which is the default place.
    QCOMPARE(Twips::fromPixels(m_strip->x()), 6030);
    QCOMPARE(Twips::fromPixels(m_strip->y()), -30);
    // All four counters: the widest layout.
    QCOMPARE(m_strip->width(), Twips::toPixels(4995));
    QCOMPARE(m_strip->LblTsys->x(), Twips::toPixels(3735));
    QCOMPARE(m_strip->meter().settings().link, QString());
    QVERIFY(MessageBox::shown().isEmpty());
}

// The ticked slots start at start-up, 0 to 2; one that fails says so and
// the next one starts all the same.
void TestStripSettings::tickedSlotsStartInOrder()
{
    // Every start fails with this message, and the standing answer closes every box it raises; the
    // scope guard clears it even when a check fails early.
    m_rig->starter.failure = QStringLiteral("No such file or directory");
    MessageBox::setStandingAnswer(QMessageBox::Ok);
    const auto noMoreAnswers = qScopeGuard([] { MessageBox::setStandingAnswer(std::nullopt); });
    // Three slots with the first and third ticked, the third a quoted path with a space, so only
    // two starts are expected.
    startWith(defaultFileWith("/usr/bin/x-www-browser=0",
                              "/opt/first --new=1\r\n/opt/second=0\r\n'/opt/third one' -x=1"));

    QCOMPARE(m_rig->starter.calls.size(), 2);
    QCOMPARE(m_rig->starter.calls.at(0).program, QStringLiteral("/opt/first"));
    QCOMPARE(m_rig->starter.calls.at(0).arguments, QStringList{QStringLiteral("--new")});
    // The single quotes keep "/opt/third one" as one program path, and -x goes as its argument.
    QCOMPARE(m_rig->starter.calls.at(1).program, QStringLiteral("/opt/third one"));
    QCOMPARE(m_rig->starter.calls.at(1).arguments, QStringList{QStringLiteral("-x")});
    QCOMPARE(MessageBox::shown().size(), 2);
    QCOMPARE(MessageBox::shown().at(0).title, QStringLiteral("Автозапуск"));
    // Nobody has to answer them before the meter starts counting.
    QVERIFY(!MessageBox::shown().at(0).waited && !MessageBox::shown().at(1).waited);
    // The third CR-separated part onward of the second box is the slot's command line as stored.
    QCOMPARE(MessageBox::shown().at(1).text.section(u'\r', 2), QStringLiteral("'/opt/third one' -x"));
    // The start-up went on to the end.
    QCOMPARE(m_strip->LblTime->text(), QStringLiteral("Ожидание..."));
    QVERIFY(m_strip->Timer1->isActive());
}

// A warning opens beside the strip, never over its counters, and is modal
// to nothing: the strip's menu, and Disconnect in it, can be reached while
// the box waits for its reader.
void TestStripSettings::warningsLeaveTheStripUsable()
{
    // The default file, unchanged.
    startWith(defaultFileWith("Alt=1", "Alt=1"));
    m_strip->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_strip));
    // The first box is answered ahead (init); the second one shows.
    emit m_rig->meter.warning(QStringLiteral("Kalvine"), QStringLiteral("Ответ заранее"));
    emit m_rig->meter.warning(QStringLiteral("Kalvine"), QStringLiteral("Что-то не записано"));
    QMessageBox *box = nullptr;
    QTRY_VERIFY((box = m_strip->findChild<QMessageBox *>(QStringLiteral("toldBox"))) != nullptr);
    QTRY_VERIFY(box->isVisible());
    QCOMPARE(box->windowModality(), Qt::NonModal);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // On failure the message gives both windows' positions.
    QVERIFY2(!box->frameGeometry().intersects(m_strip->frameGeometry()),
             qPrintable(QStringLiteral("box %1,%2 strip %3,%4")
                            .arg(box->x())
                            .arg(box->y())
                            .arg(m_strip->x())
                            .arg(m_strip->y())));
    // The menu must open, and Disconnect be enabled in it, while the box is still waiting.
    m_strip->mnuMenu->popup(m_strip->mapToGlobal(QPoint(1, 1)));
    QTRY_VERIFY(m_strip->mnuMenu->isVisible());
    QVERIFY(m_strip->mnuOtkl->isEnabled());
    m_strip->mnuMenu->close();
    box->close();
}

void TestStripSettings::altModeShowsInTheBoxes_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("mnu");
    QTest::addColumn<bool>("key");

    // The stored value shows as two boxes: 1 ticks the menu box, 2 the key box, 3 both.
    QTest::newRow("0") << QByteArray("0") << 0 << false << false;
    QTest::newRow("1") << QByteArray("1") << 1 << true << false;
    QTest::newRow("2") << QByteArray("2") << 2 << false << true;
    QTest::newRow("3") << QByteArray("3") << 3 << true << true;
    // The dialog is created with both boxes ticked.
    QTest::newRow("7 keeps both boxes as created") << QByteArray("7") << 3 << true << true;
}

void TestStripSettings::altModeShowsInTheBoxes()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, mode);
    QFETCH(bool, mnu);
    QFETCH(bool, key);

    startWith(defaultFileWith("Alt=1", "Alt=" + stored));

    QCOMPARE(o->AltMode, qint16(mode));
    QCOMPARE(o->ChkMnu->isChecked(), mnu);
    QCOMPARE(o->ChkKey->isChecked(), key);
}

void TestStripSettings::language_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("russian");

    // Only 1 gives Russian; 0 and 2 both give English.
    QTest::newRow("1 Russian") << QByteArray("1") << true;
    QTest::newRow("0 English") << QByteArray("0") << false;
    QTest::newRow("2 English") << QByteArray("2") << false;
}

void TestStripSettings::language()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, russian);

    startWith(defaultFileWith("Language=1", "Language=" + stored));

    QCOMPARE(o->Language, qint16(russian ? 1 : 0));
    QCOMPARE(o->OptRu->isChecked(), russian);
    QCOMPARE(o->OptEn->isChecked(), !russian);
    QCOMPARE(m_strip->LblTime->text(),
             russian ? QStringLiteral("Ожидание...") : QStringLiteral("Wait..."));
    QCOMPARE(m_strip->LblTime->toolTip(),
             russian ? QStringLiteral("T-Счетчик времени соединения /Options")
                     : QStringLiteral("T-The counter of time of connection /Options"));
}

void TestStripSettings::storedTicksInTheList()
{
    // Three lines with the first and third ticked.
    startWith("[tarif]\r\n00:00 - 08:00   010,00=1\r\n08:00 - 20:00   020,03=0\r\n"
              "20:00 - 24:00   030,00=1\r\n");

    QCOMPARE(ticks(o->LstSpis), QStringLiteral("101"));
    // Lowered again, so the user's next tick leaves only that line ticked.
    QCOMPARE(o->TickFromFile, qint16(0));
    // The last ticked line is the tariff in force.
    QCOMPARE(m_strip->meter().tariff().price, 3000);
    QCOMPARE(o->TxtTarRub->text().toInt(), 30);
}

void TestStripSettings::programSlotsWrittenByOk_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("autoStart");
    QTest::addColumn<QByteArray>("files");

    // Each slot writes "path=tick"; an empty slot is written as "=0".
    QTest::newRow("slots 0 and 2 filled")
        << QStringList{"/usr/bin/a", "", "/opt/c d/run"} << QStringLiteral("001")
        << QByteArray("/usr/bin/a=0\r\n=0\r\n/opt/c d/run=1\r\n");
    // The duplicate path is written once, with slot 1's tick 0, and the empty slot once after it.
    QTest::newRow("the same path twice: the later slot's tick")
        << QStringList{"/usr/bin/a", "/usr/bin/a", ""} << QStringLiteral("100")
        << QByteArray("/usr/bin/a=0\r\n=0\r\n");
}

void TestStripSettings::programSlotsWrittenByOk()
{
    QFETCH(QStringList, paths);
    QFETCH(QString, autoStart);
    QFETCH(QByteArray, files);

    m_strip->Form_Load();
    m_strip->mnuOptions_Click();
    for (int i = 0; i < 3; ++i) {
        o->TxtFile[i]->setText(paths.at(i));
        o->ChkFil[i]->setChecked(autoStart.at(i) == u'1');
    }
    o->CmdOK_Click();

    // SaveStatus 0 follows an accepted OK, which also hides the dialog.
    QCOMPARE(o->SaveStatus, qint16(0));
    QVERIFY(!o->isVisible());
    const QByteArray file = readBytes(iniPath());
    // The [files] section is the file's last, closed by a blank line.
    QVERIFY2(file.endsWith("[files]\r\n" + files + "\r\n"), file.constData());
    // A Cancel reads back what OK wrote.
    m_strip->mnuOptions_Click();
    o->CmdCancel_Click();
    QCOMPARE(o->TxtFile[0]->text(), paths.at(0));
}

void TestStripSettings::refusedOkLeavesFileAlone_data()
{
    QTest::addColumn<bool>("emptyList");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("firstLine");

    QTest::newRow("empty list, Russian")
        << true << false << kRuTariffTitle << QStringLiteral("Пустой список тарифов.");
    QTest::newRow("empty list, English")
        << true << true << kEnTariffTitle << QStringLiteral("The empty list of the tariffs.");
    QTest::newRow("no tick, Russian")
        << false << false << kRuTariffTitle
        << QStringLiteral("Используемую в данный момент строку");
    QTest::newRow("no tick, English")
        << false << true << kEnTariffTitle
        << QStringLiteral("The line, used in the given moment, of the tariffs");
}

// The language is the one chosen in the dialog, which OK commits before it
// saves.
void TestStripSettings::refusedOkLeavesFileAlone()
{
    QFETCH(bool, emptyList);
    QFETCH(bool, english);
    QFETCH(QString, title);
    QFETCH(QString, firstLine);

    m_strip->Form_Load();
    const QByteArray before = readBytes(iniPath());
    m_strip->mnuOptions_Click();
    (english ? o->OptEn : o->OptRu)->setChecked(true);
    // Edits that would change the file if OK were accepted.
    o->TxtOstR->setText(QStringLiteral("250"));
    o->ChkMoney->setChecked(false);
    o->TxtFile[1]->setText(QStringLiteral("/usr/bin/b"));
    if (emptyList) {
        o->LstSpis->clear();
    } else {
        // Del on the ticked line leaves the other one unticked.
        o->LstSpis->setCurrentRow(0);
        o->CmdDel_Click();
        QCOMPARE(ticks(o->LstSpis), QStringLiteral("0"));
    }

    o->CmdOK_Click();

    // The refused OK sets SaveStatus 6 and keeps the dialog open, so Options stays disabled.
    QCOMPARE(o->SaveStatus, qint16(6));
    QVERIFY(o->isVisible());
    QVERIFY(!m_strip->mnuOptions->isEnabled());
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().at(0).icon, QMessageBox::Warning);
    QCOMPARE(MessageBox::shown().at(0).title, title);
    // Only the first CR-separated part of the text is compared.
    QCOMPARE(MessageBox::shown().at(0).text.section(u'\r', 0, 0), firstLine);
    QCOMPARE(readBytes(iniPath()), before);
    // The strip shows the layout of the dialog already; the balance stays the
    // one in force, as nothing was confirmed.
    QCOMPARE(m_strip->LblOstat->text(), QStringLiteral("100,00"));
    QCOMPARE(m_strip->meter().runningBalance(), 10000);
    // 3735 twips is the width with Money unticked in the dialog.
    QCOMPARE(m_strip->width(), Twips::toPixels(3735));
    o->hide();
}

void TestStripSettings::cancelRestoresPositionLayoutAndBalance()
{
    m_strip->Form_Load();
    // Moved by 40 and 25 pixels before the dialog opens; Cancel must bring back the stored 6030,
    // -30 twips.
    m_strip->move(m_strip->pos() + QPoint(40, 25));
    m_strip->mnuOptions_Click();
    o->ChkMoney->setChecked(false);
    o->ChkTsys->setChecked(false);
    o->TxtOstR->setText(QStringLiteral("55"));
    o->TxtOstK->setText(QStringLiteral("55"));
    o->ChkFil[0]->setChecked(true);
    // Pokaz lays the strip out from the dialog's unsaved values; with Money and Tsys off the width
    // drops to 2490 twips.
    m_strip->Pokaz(o->edited());
    QCOMPARE(m_strip->width(), Twips::toPixels(2490));

    o->CmdCancel_Click();

    QVERIFY(!o->isVisible());
    QCOMPARE(Twips::fromPixels(m_strip->x()), 6030);
    QCOMPARE(Twips::fromPixels(m_strip->y()), -30);
    QCOMPARE(m_strip->width(), Twips::toPixels(4995));
    QCOMPARE(m_strip->LblMoney->x(), Twips::toPixels(1245));
    QCOMPARE(m_strip->LblOstat->text(), QStringLiteral("100,00"));
    QCOMPARE(m_strip->meter().runningBalance(), 10000);
    QCOMPARE(o->TxtOstR->text(), QStringLiteral("100"));
    QVERIFY(o->ChkMoney->isChecked());
    QVERIFY(!o->ChkFil[0]->isChecked());
    // Cancel writes nothing: the file is still the default one.
    QCOMPARE(readBytes(iniPath()), kDefaultFile);
}

// OK writes every setting of the dialog with the strip's place, and leaves
// the keys and sections the program does not own as they were.
void TestStripSettings::okKeepsWhatTheFileHoldsBesides()
{
    // Holds a [mine] section and a Link key, neither of which the dialog edits.
    startWith("[ostatok]\r\nOstR=100\r\nOstK=0\r\n"
              "[mine]\r\nnote=kept\r\n"
              "[other]\r\nKor=5\r\nLink=ppp0\r\nLeft=6030\r\nTop=-30\r\nLanguage=1\r\nAlt=1\r\n"
              "[tarif]\r\n20:00 - 08:00   016,70=1\r\n"
              "[files]\r\n/usr/bin/x-www-browser=0\r\n");
    QCOMPARE(m_strip->meter().settings().link, QStringLiteral("ppp0"));
    // The strip is moved to 1500 by 300 twips before OK, so the written Left and Top must follow
    // it.
    m_strip->move(Twips::toPixels(1500), Twips::toPixels(300));
    m_strip->mnuOptions_Click();
    o->TxtKor->setText(QStringLiteral("12"));
    o->TxtOstR->setText(QStringLiteral("250"));
    o->TxtOstK->setText(QStringLiteral("50"));

    o->CmdOK_Click();

    QCOMPARE(o->SaveStatus, qint16(0));
    // Each section ends with a blank line, [show] is added after [other], [mine] and Link keep
    // their place, and the two empty slots appear as one "=0" line.
    QCOMPARE(readBytes(iniPath()),
             QByteArray("[ostatok]\r\nOstR=250\r\nOstK=50\r\n\r\n"
                        "[mine]\r\nnote=kept\r\n\r\n"
                        "[other]\r\nKor=12\r\nLink=ppp0\r\nLeft=1500\r\nTop=300\r\nLanguage=1\r\n"
                        "Alt=1\r\n\r\n"
                        "[show]\r\nMoney=1\r\nOstat=1\r\nTsys=1\r\n\r\n"
                        "[tarif]\r\n20:00 - 08:00   016,70=1\r\n\r\n"
                        "[files]\r\n/usr/bin/x-www-browser=0\r\n=0\r\n\r\n"));
    // OstR 250 and OstK 50 make 250,50, held as 25050.
    QCOMPARE(m_strip->LblOstat->text(), QStringLiteral("250,50"));
    QCOMPARE(m_strip->meter().settings().correction, 12);
    QCOMPARE(m_strip->meter().settings().balance, 25050);
}

void TestStripSettings::exitWritesOnlyBalanceAndPosition()
{
    m_strip->Form_Load();
    // Not confirmed by OK: the exit writes none of these.
    m_strip->mnuOptions_Click();
    o->ChkMoney->setChecked(false);
    o->TxtKor->setText(QStringLiteral("9"));
    o->LstSpis->clear();
    m_strip->move(Twips::toPixels(1500), Twips::toPixels(300));

    // The exit runs with the dialog still open and edited.
    m_strip->Form_Unload();

    // The expected bytes differ from the default file only in the OstK, Left and Top keys.
    QByteArray expected = defaultFileWith("OstK=0", "OstK=00");
    expected.replace("Left=6030", "Left=1500").replace("Top=-30", "Top=300");
    QCOMPARE(readBytes(iniPath()), expected);
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestStripSettings::activationRereadsListAndSlots()
{
    startWith(defaultFileWith("/usr/bin/x-www-browser=0", "/usr/bin/mail=1"));
    // Someone edits the file by hand while the meter runs.
    QVERIFY(writeBytes(iniPath(),
                       defaultFileWith("/usr/bin/x-www-browser=0", "/usr/bin/mail=1")
                           .replace("20:00 - 08:00   016,70=1\r\n08:00 - 20:00   020,03=0",
                                    "20:00 - 08:00   016,70=0\r\n08:00 - 20:00   020,03=1")));

    // Activating the strip rereads the file.
    clickStrip();

    QCOMPARE(lines(o->LstSpis), (QStringList{kNight, kDay}));
    QCOMPARE(ticks(o->LstSpis), QStringLiteral("01"));
    // The now ticked "020,03" line gives the price 2003.
    QCOMPARE(m_strip->meter().tariff().price, 2003);
    QCOMPARE(o->TxtFile[0]->text(), QStringLiteral("/usr/bin/mail"));
    QVERIFY(o->ChkFil[0]->isChecked());
    QVERIFY(MessageBox::shown().isEmpty());
}

// A click on the strip while the dialog is open keeps the user's unsaved
// list edits; they stand until OK or Cancel.
void TestStripSettings::activationWaitsWhileTheDialogIsOpen()
{
    m_strip->Form_Load();
    m_strip->show();
    m_strip->mnuOptions_Click();
    o->TxtT1h->setText(QStringLiteral("1"));
    // Adds a third line built from the hour box.
    o->CmdAdd_Click();
    o->TxtFile[1]->setText(QStringLiteral("/usr/bin/typed"));
    QCOMPARE(o->LstSpis->count(), 3);

    clickStrip();

    QCOMPARE(o->LstSpis->count(), 3);
    QCOMPARE(o->TxtFile[1]->text(), QStringLiteral("/usr/bin/typed"));
    o->CmdCancel_Click();
    // Cancel drops the added line, leaving the two from the file.
    QCOMPARE(o->LstSpis->count(), 2);
}

void TestStripSettings::unwritableFileWarnsOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QString>("firstLine");

    const QString ru = QStringLiteral("Не удалось сохранить остаток на счете.");
    const QString en = QStringLiteral("The balance of the account could not be saved.");
    QTest::newRow("read-only folder, Russian")
        << QStringLiteral("read-only folder") << QByteArray("1") << ru;
    QTest::newRow("read-only folder, English")
        << QStringLiteral("read-only folder") << QByteArray("0") << en;
    // Nothing can be written at the path when it is a folder.
    QTest::newRow("a folder in the file's place") << QStringLiteral("folder") << QByteArray("1")
                                                  << ru;
}

// The counting goes on, the old file keeps what it holds, and the user hears
// of it once, not at every save.
void TestStripSettings::unwritableFileWarnsOnce()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, language);
    QFETCH(QString, firstLine);

    // A balance of 4321 makes any overwrite of the old file visible.
    const QByteArray old = defaultFileWith("OstR=100", "OstR=4321")
                               .replace("Language=1", "Language=" + language);
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("kalvine.ini")));
    else
        QVERIFY(writeBytes(iniPath(), old));

    {
        FileAccessGuard asUser;
        // The test stops here, with the message as its reason, when the guard is not active.
        QVERIFY2(asUser.active(), "cannot lower file permissions for the test");
        m_strip->Form_Load();
        // Made read-only only after the load, so the load reads the old file but no later save can
        // replace it.
        if (kind == QLatin1String("read-only folder"))
            QVERIFY(QFile::setPermissions(m_dir->path(),
                                          QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        m_strip->mnuOptions_Click();
        o->CmdOK_Click();
        // OK still counts as accepted and closes the dialog; the failed write raises one box.
        QCOMPARE(o->SaveStatus, qint16(0));
        QVERIFY(!o->isVisible());
        QCOMPARE(MessageBox::shown().size(), 1);
        answerNextBox();

        // Another save, then the exit: told already.
        QCOMPARE(m_strip->meter().commitEdited(m_strip->meter().settings(), false),
                 Settings::SaveOutcome::NotWritten);
        m_strip->Form_Unload();
    }

    QCOMPARE(MessageBox::shown().size(), 1);
    const MessageBox::Shown box = MessageBox::shown().at(0);
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.title, QStringLiteral("Kalvine"));
    // The box text is two CR-separated lines: the message and a line naming the file's path.
    const QStringList text = box.text.split(u'\r');
    QCOMPARE(text.size(), 2);
    QCOMPARE(text.at(0), firstLine);
    QVERIFY2(text.at(1).contains(iniPath()), qPrintable(text.at(1)));

    if (kind != QLatin1String("folder")) {
        // Permissions come back so the old file can be read; the folder row has no file to
        // compare.
        QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner
                                                         | QFileDevice::WriteOwner
                                                         | QFileDevice::ExeOwner));
        QCOMPARE(readBytes(iniPath()), old);
    }
}

// OK confirmed a new list and program slots that the file could not take:
// they stay in force for the rest of the run. A click on the strip does not
// bring the file's old ones back, and Cancel keeps them too.
void TestStripSettings::confirmedSettingsStayWhenTheFileCannotTakeThem()
{
    m_strip->Form_Load();
    m_strip->show();
    FileAccessGuard asUser;
    QVERIFY2(asUser.active(), "cannot lower file permissions for the test");
    // The folder becomes read-only after the load, so the OK below cannot write.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    m_strip->mnuOptions_Click();
    const QString line = QStringLiteral("00:00 - 24:00   050,00");
    o->LstSpis->clear();
    // The list now holds one line, ticked, priced at 5000 hundredths.
    o->AddTariffLine(line);
    o->LstSpis->item(0)->setCheckState(Qt::Checked);
    o->TxtFile[0]->setText(QStringLiteral("/usr/bin/mine"));
    o->CmdOK_Click();
    QCOMPARE(o->SaveStatus, qint16(0));
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(m_strip->meter().tariff().price, 5000);

    // The click does not bring the file's old list and slots back.
    clickStrip();
    QCOMPARE(lines(o->LstSpis), QStringList{line});
    QCOMPARE(o->TxtFile[0]->text(), QStringLiteral("/usr/bin/mine"));
    QCOMPARE(m_strip->meter().tariff().price, 5000);

    m_strip->mnuOptions_Click();
    o->CmdCancel_Click();
    QCOMPARE(lines(o->LstSpis), QStringList{line});
    QCOMPARE(m_strip->meter().tariff().price, 5000);
    // The file kept its default bytes throughout.
    QCOMPARE(readBytes(iniPath()), kDefaultFile);
}

// Unreadable at start-up, the run holds the defaults: none of its writes may
// land over the user's balance, even once the file can be read again.
void TestStripSettings::unreadableFileIsNeverWrittenInTheRun()
{
    const QByteArray old = defaultFileWith("OstR=100", "OstR=4321");
    QVERIFY(writeBytes(iniPath(), old));
    {
        FileAccessGuard asUser;
        QVERIFY2(asUser.active(), "cannot lower file permissions for the test");
        // Write-only, so the load cannot read it; the guard's scope ends right after the load.
        QVERIFY(QFile::setPermissions(iniPath(), QFileDevice::WriteOwner));
        m_strip->Form_Load();
    }
    // The defaults are shown, not 43,21.
    QCOMPARE(m_strip->LblOstat->text(), QStringLiteral("100,00"));
    // Readable again before any save, so the file itself no longer blocks one.
    QVERIFY(QFile::setPermissions(iniPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    m_strip->mnuOptions_Click();
    o->CmdOK_Click();
    // The OK's write is refused and reported once.
    QCOMPARE(MessageBox::shown().size(), 1);
    answerNextBox();
    m_rig->probe.onLine = true;
    // Runs one more tick than kCheckpointSeconds on line.
    for (int second = 0; second <= MeterSession::kCheckpointSeconds; ++second) {
        m_rig->clock.advance(1);
        m_strip->Timer1_Timer();
    }
    m_strip->Form_Unload();

    // Neither the OK, the ticks nor the exit wrote over the old balance, and no second box was
    // raised.
    QCOMPARE(readBytes(iniPath()), old);
    QCOMPARE(MessageBox::shown().size(), 1);
}

// A stored 2 greys a show box; the user's clicks then only tick and untick it.
void TestStripSettings::greyedBoxOnlyFromTheFile()
{
    startWith(defaultFileWith("Tsys=1", "Tsys=2"));
    // A stored 2 shows as partly checked.
    QCOMPARE(o->ChkTsys->checkState(), Qt::PartiallyChecked);
    m_strip->mnuOptions_Click();

    QSet<Qt::CheckState> seen;
    for (int click = 0; click < 4; ++click) {
        // Clicked at x 5, half its height; four clicks that only ever reach Checked and Unchecked
        // show the greyed state never comes back from a click.
        QTest::mouseClick(o->ChkTsys, Qt::LeftButton, {}, QPoint(5, o->ChkTsys->height() / 2));
        seen.insert(o->ChkTsys->checkState());
    }
    QCOMPARE(seen, (QSet<Qt::CheckState>{Qt::Checked, Qt::Unchecked}));
    o->CmdCancel_Click();
}

void TestStripSettings::balanceCounterInTheLocalesSeparator_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<QString>("atStart");
    QTest::addColumn<QString>("onLine");

    // In each row five seconds on line take 0,05: 100,00 to 99,95, ,50 to ,45, and -,30 to -,35.
    QTest::newRow("en_US") << QByteArray("en_US") << QByteArray("OstR=100\r\nOstK=0")
                           << QStringLiteral("100.00") << QStringLiteral("99.95");
    QTest::newRow("ru_RU") << QByteArray("ru_RU") << QByteArray("OstR=100\r\nOstK=0")
                           << QStringLiteral("100,00") << QStringLiteral("99,95");
    QTest::newRow("ru_RU, below a rouble") << QByteArray("ru_RU")
                                           << QByteArray("OstR=0\r\nOstK=50")
                                           << QStringLiteral(",50") << QStringLiteral(",45");
    QTest::newRow("en_US, below zero") << QByteArray("en_US") << QByteArray("OstR=-0\r\nOstK=30")
                                       << QStringLiteral("-.30") << QStringLiteral("-.35");
}

// The balance counter reads the same way at start-up as while counting.
void TestStripSettings::balanceCounterInTheLocalesSeparator()
{
    QFETCH(QByteArray, locale);
    QFETCH(QByteArray, keys);
    QFETCH(QString, atStart);
    QFETCH(QString, onLine);

    // Replaces the Russian default from init for this row only.
    QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
    startWith(defaultFileWith("OstR=100\r\nOstK=0", keys));
    QCOMPARE(m_strip->LblOstat->text(), atStart);

    m_rig->probe.onLine = true;
    // The first tick runs with no time passed; the five seconds are then counted on the next one.
    m_strip->Timer1_Timer();
    m_rig->clock.advance(5);
    m_strip->Timer1_Timer();
    QCOMPARE(m_strip->LblOstat->text(), onLine);
}

void TestStripSettings::positionOffEveryScreenTakesTheDefault_data()
{
    // Twips just past the primary screen's last column and row.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int right = Twips::fromPixels(screen.right() + 1);
    const int bottom = Twips::fromPixels(screen.bottom() + 1);
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<QPoint>("placed");

    QTest::newRow("on screen") << 1500 << 300 << QPoint(1500, 300);
    // A strip only partly off the screen keeps its stored place.
    QTest::newRow("partly above the top") << 1500 << -30 << QPoint(1500, -30);
    QTest::newRow("partly past the right edge") << right - 600 << 300 << QPoint(right - 600, 300);
    // Stored wholly off every screen, the strip returns to 6030, -30.
    QTest::newRow("beyond the right edge") << right + 15 << 300 << QPoint(6030, -30);
    QTest::newRow("below the bottom") << 1500 << bottom + 15 << QPoint(6030, -30);
    QTest::newRow("left of every screen") << -10000 << 300 << QPoint(6030, -30);
    QTest::newRow("far away") << 900000 << 900000 << QPoint(6030, -30);
}

// A strip stored on a monitor that is gone comes back where it is seen.
void TestStripSettings::positionOffEveryScreenTakesTheDefault()
{
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(QPoint, placed);

    startWith(defaultFileWith("Left=6030", "Left=" + QByteArray::number(left))
                  .replace("Top=-30", "Top=" + QByteArray::number(top)));

    // Compared in twips, the units the file stores.
    QCOMPARE(QPoint(Twips::fromPixels(m_strip->x()), Twips::fromPixels(m_strip->y())), placed);
}

QTEST_MAIN(TestStripSettings)
#include "TestStripSettings.moc"
