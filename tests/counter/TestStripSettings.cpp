// The settings file as the strip and the options dialog load and save it:
// the default file, what a loaded file sets, what OK, Cancel and the exit
// write, hand-edited values, and files that cannot be written.
#include "../support/TestFiles.h"
#include "counter/FrmKalvine.h"
#include "options/FrmOptions.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "settings/SettingsFile.h"
#include "../support/FakeClock.h"
#include "../support/FakeConnectionProbe.h"
#include "../support/FileAccessGuard.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString kNight = QStringLiteral("20:00 - 08:00   016,70");
const QString kDay = QStringLiteral("08:00 - 20:00   020,03");

// The default file with one of its lines replaced (given without the line end).
QByteArray defaultFileWith(const QByteArray &line, const QByteArray &replacement)
{
    QByteArray bytes = kDefaultFile;
    const qsizetype at = bytes.indexOf("\r\n" + line + "\r\n");
    Q_ASSERT(at >= 0);
    bytes.replace(at + 2, line.size(), replacement);
    return bytes;
}

// The ticks of the tariff list, one character a line: "1" ticked, "0" not.
QString ticks(const QListWidget *list)
{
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

const QString kRuTariffTitle = QStringLiteral("Ошибка в списке тарифов");
const QString kEnTariffTitle = QStringLiteral("Mistake in the list of the tariffs");

} // namespace

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startWithoutFileWritesAndLoadsDefaults();
    void defaultsOnlyForAFileWithoutSection_data();
    void defaultsOnlyForAFileWithoutSection();
    void altMode_data();
    void altMode();
    void language_data();
    void language();
    void storedTicks_data();
    void storedTicks();
    void programSlotsWritten_data();
    void programSlotsWritten();
    void emptySlotBetweenTwoIsSkippedOnLoad();
    void refusedOkLeavesFileAlone_data();
    void refusedOkLeavesFileAlone();
    void cancelRestoresPositionLayoutAndBalance();
    void saveKeepsKeysItDoesNotWriteAndDropsComments();
    void badValuesTakeTheDefault_data();
    void badValuesTakeTheDefault();
    void negativeBalanceSurvivesSaveAndReload_data();
    void negativeBalanceSurvivesSaveAndReload();
    void exitWritesOnlyBalanceAndPosition();
    void activationRereadsListAndSlots();
    void unwritableFileWarnsOnce_data();
    void unwritableFileWarnsOnce();
    void warnsAgainAfterASaveThatWorked();

private:
    QString iniPath() const { return m_dir->filePath(QStringLiteral("kalvine.ini")); }
    // Loads the strip from a file holding these bytes.
    void startWith(const QByteArray &bytes);
    // Any box not expected is answered too, so a fault fails the test
    // instead of waiting for a user.
    static void answerNextBox() { MessageBox::setNextAnswer(QMessageBox::Ok); }

    std::unique_ptr<QTemporaryDir> m_dir;
    FakeConnectionProbe m_probe;
    FakeClock m_clock;
    std::unique_ptr<FrmKalvine> m_strip;
    FrmOptions *o = nullptr;
};

void TestSettingsFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_strip = std::make_unique<FrmKalvine>(FrmKalvine::Platform{&m_probe, &m_clock});
    o = m_strip->Options;
    MessageBox::clearShown();
    answerNextBox();
}

void TestSettingsFile::cleanup()
{
    m_strip->Timer1->stop();
    m_strip.reset();
    // Give back whatever a test took away, so the folder can be removed.
    const QString folder = m_dir->path();
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner);
    QFile::setPermissions(iniPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_dir.reset();
}

void TestSettingsFile::startWith(const QByteArray &bytes)
{
    QVERIFY(writeBytes(iniPath(), bytes));
    m_strip->Form_Load(m_dir->path());
}

void TestSettingsFile::startWithoutFileWritesAndLoadsDefaults()
{
    m_strip->Form_Load(m_dir->path());

    QCOMPARE(readBytes(iniPath()), kDefaultFile);
    QCOMPARE(lines(o->LstSpis), (QStringList{kNight, kDay}));
    QCOMPARE(ticks(o->LstSpis), QStringLiteral("10"));
    // The ticked line is the tariff the counters price by.
    QCOMPARE(o->TxtTarRub->text().toInt(), 16);
    QCOMPARE(o->TxtTarKop->text(), QStringLiteral("70"));
    QCOMPARE(o->TxtFile[0]->text(), QStringLiteral("/usr/bin/x-www-browser"));
    QVERIFY(!o->ChkFil[0]->isChecked());
    QCOMPARE(o->TxtFile[1]->text(), QString());
    QCOMPARE(o->TxtFile[2]->text(), QString());
    QCOMPARE(m_strip->LblOstat->text(), QStringLiteral("100,00"));
    QCOMPARE(o->TxtOstR->text(), QStringLiteral("100"));
    QCOMPARE(o->TxtOstK->text(), QStringLiteral("00"));
    QCOMPARE(o->TxtKor->text(), QStringLiteral("5"));
    QCOMPARE(o->Language, qint16(1));
    QVERIFY(o->OptRu->isChecked());
    QCOMPARE(o->AltMode, qint16(1));
    QVERIFY(o->ChkMnu->isChecked());
    QVERIFY(!o->ChkKey->isChecked());
    QCOMPARE(Twips::fromPixels(m_strip->x()), 6030);
    QCOMPARE(Twips::fromPixels(m_strip->y()), -30);
    // All four counters: the widest layout.
    QCOMPARE(m_strip->width(), Twips::toPixels(4995));
    QCOMPARE(m_strip->LblTsys->x(), Twips::toPixels(3735));
    QCOMPARE(m_strip->Link, QString());
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestSettingsFile::defaultsOnlyForAFileWithoutSection_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("tariffLines");

    QTest::newRow("only a comment") << QByteArray("; my own settings\r\n") << kDefaultFile << 2;
    QTest::newRow("empty") << QByteArray() << kDefaultFile << 2;
    QTest::newRow("one section line")
        << QByteArray("[anything]\r\n") << QByteArray("[anything]\r\n") << 0;
    QTest::newRow("one section with a balance")
        << QByteArray("[ostatok]\r\nOstR=42\r\n") << QByteArray("[ostatok]\r\nOstR=42\r\n") << 0;
}

void TestSettingsFile::defaultsOnlyForAFileWithoutSection()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(int, tariffLines);

    startWith(before);

    QCOMPARE(readBytes(iniPath()), after);
    QCOMPARE(o->LstSpis->count(), tariffLines);
    // Keys a sectioned file lacks read as their defaults.
    QCOMPARE(o->TxtKor->text(), QStringLiteral("5"));
    QCOMPARE(Twips::fromPixels(m_strip->x()), 6030);
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestSettingsFile::altMode_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("mnu");
    QTest::addColumn<bool>("key");
    QTest::addColumn<QByteArray>("saved");

    // Before loading, the controls stand at hot keys only.
    QTest::newRow("0") << QByteArray("0") << 0 << false << false << QByteArray("Alt=0");
    QTest::newRow("1") << QByteArray("1") << 1 << true << false << QByteArray("Alt=1");
    QTest::newRow("2") << QByteArray("2") << 2 << false << true << QByteArray("Alt=2");
    QTest::newRow("3") << QByteArray("3") << 3 << true << true << QByteArray("Alt=3");
    QTest::newRow("7 keeps the controls") << QByteArray("7") << 2 << false << true
                                          << QByteArray("Alt=2");
    QTest::newRow("-1 keeps the controls") << QByteArray("-1") << 2 << false << true
                                           << QByteArray("Alt=2");
}

void TestSettingsFile::altMode()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, mode);
    QFETCH(bool, mnu);
    QFETCH(bool, key);
    QFETCH(QByteArray, saved);

    o->AltMode = 2;
    o->ChkMnu->setChecked(false);
    o->ChkKey->setChecked(true);
    startWith(defaultFileWith("Alt=1", "Alt=" + stored));

    QCOMPARE(o->AltMode, qint16(mode));
    QCOMPARE(o->ChkMnu->isChecked(), mnu);
    QCOMPARE(o->ChkKey->isChecked(), key);

    Settings::SaveSettings(*m_strip);
    QCOMPARE(o->SaveStatus, qint16(0));
    QVERIFY(readBytes(iniPath()).contains("\r\n" + saved + "\r\n"));
}

void TestSettingsFile::language_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("russian");
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("1 Russian") << QByteArray("1") << true << QByteArray("Language=1");
    QTest::newRow("0 English") << QByteArray("0") << false << QByteArray("Language=0");
    QTest::newRow("2 English, saved as 0") << QByteArray("2") << false << QByteArray("Language=0");
    QTest::newRow("-1 English, saved as 0") << QByteArray("-1") << false
                                            << QByteArray("Language=0");
}

void TestSettingsFile::language()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, russian);
    QFETCH(QByteArray, saved);

    startWith(defaultFileWith("Language=1", "Language=" + stored));

    QCOMPARE(o->Language, qint16(russian ? 1 : 0));
    QCOMPARE(o->OptRu->isChecked(), russian);
    QCOMPARE(o->OptEn->isChecked(), !russian);
    QCOMPARE(m_strip->LblTime->text(),
             russian ? QStringLiteral("Ожидание...") : QStringLiteral("Wait..."));

    Settings::SaveSettings(*m_strip);
    QVERIFY(readBytes(iniPath()).contains("\r\n" + saved + "\r\n"));
}

void TestSettingsFile::storedTicks_data()
{
    QTest::addColumn<QByteArray>("tarif");
    QTest::addColumn<QStringList>("expectedLines");
    QTest::addColumn<QString>("expectedTicks");
    QTest::addColumn<QByteArray>("saved");

    const QString a = QStringLiteral("00:00 - 08:00   010,00");
    const QString b = QStringLiteral("08:00 - 20:00   020,03");
    const QString c = QStringLiteral("20:00 - 24:00   030,00");

    QTest::newRow("two ticked lines both stay ticked")
        << QByteArray("00:00 - 08:00   010,00=1\r\n08:00 - 20:00   020,03=0\r\n"
                      "20:00 - 24:00   030,00=1\r\n")
        << QStringList{a, b, c} << QStringLiteral("101")
        << QByteArray("00:00 - 08:00   010,00=1\r\n08:00 - 20:00   020,03=0\r\n"
                      "20:00 - 24:00   030,00=1\r\n");
    // Both lines are found by the first one's key; a save keeps one of them.
    QTest::newRow("two identical lines take the first one's tick")
        << QByteArray("08:00 - 20:00   020,03=1\r\n08:00 - 20:00   020,03=0\r\n")
        << QStringList{b, b} << QStringLiteral("11")
        << QByteArray("08:00 - 20:00   020,03=1\r\n");
    QTest::newRow("two identical lines, the first unticked")
        << QByteArray("08:00 - 20:00   020,03=0\r\n00:00 - 08:00   010,00=1\r\n"
                      "08:00 - 20:00   020,03=1\r\n")
        << QStringList{b, a, b} << QStringLiteral("010")
        << QByteArray("08:00 - 20:00   020,03=0\r\n00:00 - 08:00   010,00=1\r\n");
    QTest::newRow("a value that is not 1 leaves the line unticked")
        << QByteArray("00:00 - 08:00   010,00=yes\r\n08:00 - 20:00   020,03= 1\r\n")
        << QStringList{a, b} << QStringLiteral("01")
        << QByteArray("00:00 - 08:00   010,00=0\r\n08:00 - 20:00   020,03=1\r\n");
}

void TestSettingsFile::storedTicks()
{
    QFETCH(QByteArray, tarif);
    QFETCH(QStringList, expectedLines);
    QFETCH(QString, expectedTicks);
    QFETCH(QByteArray, saved);

    startWith("[tarif]\r\n" + tarif);

    QCOMPARE(lines(o->LstSpis), expectedLines);
    QCOMPARE(ticks(o->LstSpis), expectedTicks);
    // Lowered again, so the user's next tick leaves only that line ticked.
    QCOMPARE(o->TickFromFile, qint16(0));

    Settings::SaveSettings(*m_strip);
    QCOMPARE(o->SaveStatus, qint16(0));
    const QByteArray file = readBytes(iniPath());
    QVERIFY2(file.contains("[tarif]\r\n" + saved + "\r\n[files]\r\n"), file.constData());
}

void TestSettingsFile::programSlotsWritten_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("autoStart");
    QTest::addColumn<QByteArray>("files");

    QTest::newRow("slots 0 and 2 filled")
        << QStringList{"/usr/bin/a", "", "/opt/c d/run"} << QStringLiteral("001")
        << QByteArray("/usr/bin/a=0\r\n=0\r\n/opt/c d/run=1\r\n");
    QTest::newRow("the same path twice: the later slot's tick")
        << QStringList{"/usr/bin/a", "/usr/bin/a", ""} << QStringLiteral("100")
        << QByteArray("/usr/bin/a=0\r\n=0\r\n");
    QTest::newRow("all three empty")
        << QStringList{"", "", ""} << QStringLiteral("010") << QByteArray("=0\r\n");
}

void TestSettingsFile::programSlotsWritten()
{
    QFETCH(QStringList, paths);
    QFETCH(QString, autoStart);
    QFETCH(QByteArray, files);

    m_strip->Form_Load(m_dir->path());
    for (int i = 0; i < 3; ++i) {
        o->TxtFile[i]->setText(paths.at(i));
        o->ChkFil[i]->setChecked(autoStart.at(i) == u'1');
    }
    o->show();
    o->CmdOK_Click();

    QCOMPARE(o->SaveStatus, qint16(0));
    QVERIFY(!o->isVisible());
    const QByteArray file = readBytes(iniPath());
    QVERIFY2(file.endsWith("[files]\r\n" + files + "\r\n"), file.constData());
}

void TestSettingsFile::emptySlotBetweenTwoIsSkippedOnLoad()
{
    m_strip->Form_Load(m_dir->path());
    o->TxtFile[0]->setText(QStringLiteral("/usr/bin/a"));
    o->TxtFile[1]->clear();
    o->TxtFile[2]->setText(QStringLiteral("/usr/bin/c"));
    o->ChkFil[2]->setChecked(true);
    Settings::SaveSettings(*m_strip);
    QVERIFY(readBytes(iniPath()).endsWith("[files]\r\n/usr/bin/a=0\r\n=0\r\n/usr/bin/c=1\r\n\r\n"));

    Settings::LoadSettings(*m_strip);

    QCOMPARE(o->TxtFile[0]->text(), QStringLiteral("/usr/bin/a"));
    QCOMPARE(o->TxtFile[1]->text(), QStringLiteral("/usr/bin/c"));
    QVERIFY(o->ChkFil[1]->isChecked());
    QCOMPARE(o->TxtFile[2]->text(), QStringLiteral("/usr/bin/c"));
}

void TestSettingsFile::refusedOkLeavesFileAlone_data()
{
    QTest::addColumn<bool>("emptyList");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty list, Russian")
        << true << false << kRuTariffTitle
        << QStringLiteral("Пустой список тарифов.\rВ списке должна быть как минимум одна строка.");
    QTest::newRow("empty list, English")
        << true << true << kEnTariffTitle
        << QStringLiteral("The empty list of the tariffs.\r"
                          "In the list there should be as a minimum one line.");
    QTest::newRow("no tick, Russian")
        << false << false << kRuTariffTitle
        << QStringLiteral("Используемую в данный момент строку\r"
                          "тарифов необходимо отметить  галочкой.");
    QTest::newRow("no tick, English")
        << false << true << kEnTariffTitle
        << QStringLiteral("The line, used in the given moment, of the tariffs\r"
                          "is necessary for noting by a tick.");
}

// The language is the one chosen in the dialog, which OK commits before it
// saves.
void TestSettingsFile::refusedOkLeavesFileAlone()
{
    QFETCH(bool, emptyList);
    QFETCH(bool, english);
    QFETCH(QString, title);
    QFETCH(QString, text);

    m_strip->Form_Load(m_dir->path());
    const QByteArray before = readBytes(iniPath());
    o->show();
    (english ? o->OptEn : o->OptRu)->setChecked(true);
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

    QCOMPARE(o->SaveStatus, qint16(6));
    QVERIFY(o->isVisible());
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().at(0).icon, QMessageBox::Warning);
    QCOMPARE(MessageBox::shown().at(0).title, title);
    QCOMPARE(MessageBox::shown().at(0).text, text);
    QCOMPARE(readBytes(iniPath()), before);
    o->hide();
}

void TestSettingsFile::cancelRestoresPositionLayoutAndBalance()
{
    m_strip->Form_Load(m_dir->path());
    m_strip->move(m_strip->pos() + QPoint(40, 25));
    o->show();
    o->ChkMoney->setChecked(false);
    o->ChkTsys->setChecked(false);
    o->TxtOstR->setText(QStringLiteral("55"));
    o->TxtOstK->setText(QStringLiteral("55"));
    o->ChkFil[0]->setChecked(true);
    m_strip->Pokaz();
    QCOMPARE(m_strip->width(), Twips::toPixels(2490));
    QCOMPARE(m_strip->LblOstat->text(), QStringLiteral("55,55"));

    o->CmdCancel_Click();

    QVERIFY(!o->isVisible());
    QCOMPARE(Twips::fromPixels(m_strip->x()), 6030);
    QCOMPARE(Twips::fromPixels(m_strip->y()), -30);
    QCOMPARE(m_strip->width(), Twips::toPixels(4995));
    QCOMPARE(m_strip->LblMoney->x(), Twips::toPixels(1245));
    QCOMPARE(m_strip->LblOstat->text(), QStringLiteral("100,00"));
    QCOMPARE(o->TxtOstR->text(), QStringLiteral("100"));
    QVERIFY(o->ChkMoney->isChecked());
    QVERIFY(!o->ChkFil[0]->isChecked());
    QCOMPARE(readBytes(iniPath()), kDefaultFile);
}

void TestSettingsFile::saveKeepsKeysItDoesNotWriteAndDropsComments()
{
    startWith("; Kalvine settings, edited by hand\r\n"
              "[ostatok]\r\nOstR=100\r\nOstK=0\r\n"
              "[show]\r\nTime=1 ; always\r\nMoney=1\r\nOstat=1\r\nTsys=1\r\n"
              "[mine]\r\nnote=kept\r\n"
              "[other]\r\nKor=5\r\nLink=ppp0\r\nLeft=6030\r\nTop=-30\r\nLanguage=1\r\nAlt=1\r\n"
              "[tarif]\r\n20:00 - 08:00   016,70=1\r\n"
              "[files]\r\n/usr/bin/x-www-browser=0\r\n"
              "; the end\r\n");
    QCOMPARE(m_strip->Link, QStringLiteral("ppp0"));
    o->TxtKor->setText(QStringLiteral("12"));

    o->show();
    o->CmdOK_Click();

    QCOMPARE(o->SaveStatus, qint16(0));
    QCOMPARE(readBytes(iniPath()),
             QByteArray("[ostatok]\r\nOstR=100\r\nOstK=00\r\n\r\n"
                        "[show]\r\nTime=1 \r\nMoney=1\r\nOstat=1\r\nTsys=1\r\n\r\n"
                        "[mine]\r\nnote=kept\r\n\r\n"
                        "[other]\r\nKor=12\r\nLink=ppp0\r\nLeft=6030\r\nTop=-30\r\nLanguage=1\r\n"
                        "Alt=1\r\n\r\n"
                        "[tarif]\r\n20:00 - 08:00   016,70=1\r\n\r\n"
                        "[files]\r\n/usr/bin/x-www-browser=0\r\n=0\r\n\r\n"));
}

void TestSettingsFile::badValuesTakeTheDefault_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    QTest::newRow("Kor=abc") << QByteArray("Kor=5") << QByteArray("Kor=abc")
                             << QStringLiteral("TxtKor") << QStringLiteral("5");
    QTest::newRow("Kor=99999") << QByteArray("Kor=5") << QByteArray("Kor=99999")
                               << QStringLiteral("TxtKor") << QStringLiteral("5");
    QTest::newRow("Kor=07") << QByteArray("Kor=5") << QByteArray("Kor=07")
                            << QStringLiteral("TxtKor") << QStringLiteral("7");
    QTest::newRow("Kor missing") << QByteArray("Kor=5") << QByteArray("Korr=9")
                                 << QStringLiteral("TxtKor") << QStringLiteral("5");
    QTest::newRow("Left=") << QByteArray("Left=6030") << QByteArray("Left=")
                           << QStringLiteral("Left") << QStringLiteral("6030");
    QTest::newRow("Left=120") << QByteArray("Left=6030") << QByteArray("Left=120")
                              << QStringLiteral("Left") << QStringLiteral("120");
    QTest::newRow("Top=up") << QByteArray("Top=-30") << QByteArray("Top=up")
                            << QStringLiteral("Top") << QStringLiteral("-30");
    QTest::newRow("Alt=x") << QByteArray("Alt=1") << QByteArray("Alt=x")
                           << QStringLiteral("AltMode") << QStringLiteral("1");
    QTest::newRow("Money=7") << QByteArray("Money=1") << QByteArray("Money=7")
                             << QStringLiteral("ChkMoney") << QStringLiteral("1");
    QTest::newRow("Money=0") << QByteArray("Money=1") << QByteArray("Money=0")
                             << QStringLiteral("ChkMoney") << QStringLiteral("0");
    QTest::newRow("Tsys=2 greyed") << QByteArray("Tsys=1") << QByteArray("Tsys=2")
                                   << QStringLiteral("ChkTsys") << QStringLiteral("2");
    QTest::newRow("Language=ru") << QByteArray("Language=1") << QByteArray("Language=ru")
                                 << QStringLiteral("Language") << QStringLiteral("1");
    QTest::newRow("OstR=12x") << QByteArray("OstR=100") << QByteArray("OstR=12x")
                              << QStringLiteral("LblOstat") << QStringLiteral("100,00");
    QTest::newRow("OstK=abc") << QByteArray("OstK=0") << QByteArray("OstK=abc")
                              << QStringLiteral("LblOstat") << QStringLiteral("100,00");
    QTest::newRow("OstK=5") << QByteArray("OstK=0") << QByteArray("OstK=5")
                            << QStringLiteral("LblOstat") << QStringLiteral("100,05");
    QTest::newRow("OstK=250") << QByteArray("OstK=0") << QByteArray("OstK=250")
                              << QStringLiteral("LblOstat") << QStringLiteral("100,00");
}

void TestSettingsFile::badValuesTakeTheDefault()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, stored);
    QFETCH(QString, field);
    QFETCH(QString, expected);

    o->AltMode = 3;
    startWith(defaultFileWith(line, stored));

    const QHash<QString, QString> read = {
        {QStringLiteral("TxtKor"), o->TxtKor->text()},
        {QStringLiteral("Left"), QString::number(Twips::fromPixels(m_strip->x()))},
        {QStringLiteral("Top"), QString::number(Twips::fromPixels(m_strip->y()))},
        {QStringLiteral("AltMode"), QString::number(o->AltMode)},
        {QStringLiteral("ChkMoney"), QString::number(FrmKalvine::CheckValue(o->ChkMoney))},
        {QStringLiteral("ChkTsys"), QString::number(FrmKalvine::CheckValue(o->ChkTsys))},
        {QStringLiteral("Language"), QString::number(o->Language)},
        {QStringLiteral("LblOstat"), m_strip->LblOstat->text()},
    };
    QVERIFY(read.contains(field));
    QCOMPARE(read.value(field), expected);

    // Every numeric field holds a whole number, and the next save writes one.
    for (const QLineEdit *text : {o->TxtKor, o->TxtOstR, o->TxtOstK})
        QVERIFY2(QRegularExpression(QStringLiteral("^-?[0-9]+$")).match(text->text()).hasMatch(),
                 qPrintable(text->objectName() + u'=' + text->text()));
    Settings::SaveSettings(*m_strip);
    QCOMPARE(o->SaveStatus, qint16(0));
    const QByteArray file = readBytes(iniPath());
    for (const char *key : {"OstR=", "OstK=", "Money=", "Ostat=", "Tsys=", "Kor=", "Left=",
                            "Top=", "Language=", "Alt="}) {
        const QRegularExpression number(QStringLiteral("\r\n%1-?[0-9]+\r\n").arg(QLatin1String(key)));
        QVERIFY2(number.match(QString::fromLatin1(file)).hasMatch(), key);
    }
}

void TestSettingsFile::negativeBalanceSurvivesSaveAndReload_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("reloaded");

    QTest::newRow("-0,30") << QStringLiteral("-0,30") << QByteArray("OstR=-0\r\nOstK=30")
                           << QStringLiteral("-0,30");
    QTest::newRow("-,30 as the counter shows it")
        << QStringLiteral("-,30") << QByteArray("OstR=-0\r\nOstK=30") << QStringLiteral("-0,30");
    QTest::newRow("-1,70") << QStringLiteral("-1,70") << QByteArray("OstR=-1\r\nOstK=70")
                           << QStringLiteral("-1,70");
    QTest::newRow("-12.05 with a point") << QStringLiteral("-12.05")
                                         << QByteArray("OstR=-12\r\nOstK=05")
                                         << QStringLiteral("-12,05");
    QTest::newRow(",50") << QStringLiteral(",50") << QByteArray("OstR=0\r\nOstK=50")
                         << QStringLiteral("0,50");
}

void TestSettingsFile::negativeBalanceSurvivesSaveAndReload()
{
    QFETCH(QString, shown);
    QFETCH(QByteArray, stored);
    QFETCH(QString, reloaded);

    m_strip->Form_Load(m_dir->path());
    m_strip->LblOstat->setText(shown);

    Settings::SaveSettings(*m_strip);
    const QByteArray file = readBytes(iniPath());
    QVERIFY2(file.startsWith("[ostatok]\r\n" + stored + "\r\n"), file.constData());

    m_strip->LblOstat->setText(QStringLiteral("1,00"));
    Settings::LoadSettings(*m_strip);
    QCOMPARE(m_strip->LblOstat->text(), reloaded);
}

void TestSettingsFile::exitWritesOnlyBalanceAndPosition()
{
    m_strip->Form_Load(m_dir->path());
    // Not saved by OK: the exit writes none of these.
    o->ChkMoney->setChecked(false);
    o->TxtKor->setText(QStringLiteral("9"));
    o->LstSpis->clear();
    m_strip->LblOstat->setText(QStringLiteral("87,06"));
    m_strip->move(Twips::toPixels(1500), Twips::toPixels(300));

    Settings::SaveOnExit(*m_strip, true);

    QByteArray expected = defaultFileWith("OstR=100", "OstR=87");
    expected.replace("OstK=0\r\n", "OstK=06\r\n")
        .replace("Left=6030", "Left=1500")
        .replace("Top=-30", "Top=300");
    QCOMPARE(readBytes(iniPath()), expected);
    QCOMPARE(o->TxtOstR->text(), QStringLiteral("87"));
    QCOMPARE(o->TxtOstK->text(), QStringLiteral("06"));
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestSettingsFile::activationRereadsListAndSlots()
{
    startWith(defaultFileWith("/usr/bin/x-www-browser=0", "/usr/bin/mail=1"));
    o->LstSpis->clear();
    o->AddTariffLine(QStringLiteral("01:00 - 02:00   003,00"));
    o->TxtFile[0]->setText(QStringLiteral("/usr/bin/other"));
    o->ChkFil[0]->setChecked(false);
    o->TxtFile[1]->setText(QStringLiteral("/usr/bin/typed"));
    o->ChkFil[1]->setChecked(true);
    o->TxtKor->setText(QStringLiteral("9"));

    // The user clicks the strip.
    m_strip->Timer1->stop();
    m_strip->show();
    m_strip->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_strip.get()));

    QCOMPARE(lines(o->LstSpis), (QStringList{kNight, kDay}));
    QCOMPARE(ticks(o->LstSpis), QStringLiteral("10"));
    QCOMPARE(o->TxtFile[0]->text(), QStringLiteral("/usr/bin/mail"));
    QVERIFY(o->ChkFil[0]->isChecked());
    // Beyond the stored slots the user's text and tick stay, as does
    // everything that is not the list or the slots.
    QCOMPARE(o->TxtFile[1]->text(), QStringLiteral("/usr/bin/typed"));
    QVERIFY(o->ChkFil[1]->isChecked());
    QCOMPARE(o->TxtKor->text(), QStringLiteral("9"));

    // A file gone unreadable takes nothing away.
    QVERIFY(QFile::setPermissions(iniPath(), QFileDevice::WriteOwner));
    {
        FileAccessGuard asUser;
        QVERIFY2(asUser.active(), "cannot lower file permissions for the test");
        Settings::ReadTariffsAndSlots(*m_strip);
    }
    QCOMPARE(lines(o->LstSpis), (QStringList{kNight, kDay}));
    QCOMPARE(ticks(o->LstSpis), QStringLiteral("10"));
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestSettingsFile::unwritableFileWarnsOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("firstLine");

    const QString ru = QStringLiteral("Не удалось сохранить остаток на счете.");
    const QString en = QStringLiteral("The balance of the account could not be saved.");
    QTest::newRow("read-only folder, Russian")
        << QStringLiteral("read-only folder") << QByteArray("1") << QStringLiteral("Kalvine") << ru;
    QTest::newRow("read-only folder, English")
        << QStringLiteral("read-only folder") << QByteArray("0") << QStringLiteral("Kalvine") << en;
    QTest::newRow("a folder in the file's place")
        << QStringLiteral("folder") << QByteArray("1") << QStringLiteral("Kalvine") << ru;
    QTest::newRow("unreadable file")
        << QStringLiteral("unreadable") << QByteArray("0") << QStringLiteral("Kalvine") << en;
}

// The counting goes on; the old file keeps what it holds; the user hears of
// it once, not on every save.
void TestSettingsFile::unwritableFileWarnsOnce()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, language);
    QFETCH(QString, title);
    QFETCH(QString, firstLine);

    const QByteArray old = defaultFileWith("OstR=100", "OstR=4321")
                               .replace("Language=1", "Language=" + language);
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("kalvine.ini")));
    else
        QVERIFY(writeBytes(iniPath(), old));

    {
        FileAccessGuard asUser;
        QVERIFY2(asUser.active(), "cannot lower file permissions for the test");
        if (kind == QLatin1String("unreadable")) {
            QVERIFY(QFile::setPermissions(iniPath(), QFileDevice::WriteOwner));
            // Unreadable at start-up: the defaults serve this run, in Russian,
            // until the dialog's English is committed.
            m_strip->Form_Load(m_dir->path());
            QCOMPARE(o->TxtOstR->text(), QStringLiteral("100"));
            o->OptEn->setChecked(true);
            o->CmdOK_Click();
        } else {
            m_strip->Form_Load(m_dir->path());
            if (kind == QLatin1String("read-only folder"))
                QVERIFY(QFile::setPermissions(m_dir->path(),
                                              QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            Settings::SaveSettings(*m_strip);
        }
        QCOMPARE(o->SaveStatus, qint16(0));
        QVERIFY(m_strip->BalanceSaveFailed);
        QCOMPARE(MessageBox::shown().size(), 1);
        answerNextBox();

        // The end of a connection, then the exit: told already.
        m_strip->LblOstat->setText(QStringLiteral("4320,95"));
        Settings::SaveSettings(*m_strip);
        Settings::SaveOnExit(*m_strip, true);
        QVERIFY(m_strip->Timer1->isActive());
    }

    QCOMPARE(MessageBox::shown().size(), 1);
    const MessageBox::Shown box = MessageBox::shown().at(0);
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.title, title);
    const QStringList text = box.text.split(u'\r');
    QCOMPARE(text.size(), 2);
    QCOMPARE(text.at(0), firstLine);
    QVERIFY2(text.at(1).contains(iniPath()), qPrintable(text.at(1)));
    QCOMPARE(o->TxtOstR->text(), QStringLiteral("4320"));

    if (kind == QLatin1String("folder")) {
        QVERIFY(QFileInfo(iniPath()).isDir());
        QCOMPARE(QDir(iniPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    } else {
        QVERIFY(QFile::setPermissions(iniPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(readBytes(iniPath()), old);
    }
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("kalvine.ini*")},
                                           QDir::AllEntries | QDir::Hidden),
             QStringList{QStringLiteral("kalvine.ini")});
}

void TestSettingsFile::warnsAgainAfterASaveThatWorked()
{
    m_strip->Form_Load(m_dir->path());
    const auto readOnly = [this](bool on) {
        return QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                        | (on ? QFileDevice::Permissions()
                                                              : QFileDevice::WriteOwner));
    };
    FileAccessGuard asUser;
    QVERIFY2(asUser.active(), "cannot lower file permissions for the test");

    QVERIFY(readOnly(true));
    Settings::SaveOnExit(*m_strip, true);
    QCOMPARE(MessageBox::shown().size(), 1);
    answerNextBox();

    QVERIFY(readOnly(false));
    m_strip->LblOstat->setText(QStringLiteral("12,34"));
    Settings::SaveSettings(*m_strip);
    QVERIFY(!m_strip->BalanceSaveFailed);
    QVERIFY(readBytes(iniPath()).startsWith("[ostatok]\r\nOstR=12\r\nOstK=34\r\n"));

    QVERIFY(readOnly(true));
    Settings::SaveSettings(*m_strip);
    QCOMPARE(MessageBox::shown().size(), 2);
    answerNextBox();

    // Quietly at a forced exit: nobody is there to answer.
    QVERIFY(readOnly(false));
    Settings::SaveSettings(*m_strip);
    QVERIFY(readOnly(true));
    Settings::SaveOnExit(*m_strip, false);
    QCOMPARE(MessageBox::shown().size(), 2);
    QVERIFY(readOnly(false));
}

QTEST_MAIN(TestSettingsFile)
#include "TestSettingsFile.moc"
