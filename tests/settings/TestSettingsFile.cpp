// The settings file as values, without any window: fixture bytes in, a
// settings value out, and a value in, exact bytes out. Hand-edited values,
// keys the program does not own, refused lists, and files that cannot be
// read or written.
#include "../support/FileAccessGuard.h"
#include "../support/TestFiles.h"
#include "values/Digits.h"
#include "settings/SaveWarning.h"
#include "settings/SettingsFile.h"
#include "settings/StoredValues.h"
#include "settings/clsINI.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Settings::SaveOutcome;
using Settings::SettingsFile;

// Registering SaveOutcome lets it be a column of the data tables and be fetched with QFETCH.
Q_DECLARE_METATYPE(SaveOutcome)

namespace {

// The line texts of the tariff list in their order, so a duplicate or a missing line shows in the
// comparison.
QStringList lines(const StoredSettings &s)
{
    QStringList out;
    for (const TariffEntry &t : s.tariffs)
        out << t.line;
    return out;
}

// The ticks of the tariff list, one character a line: "1" ticked, "0" not.
QString ticks(const StoredSettings &s)
{
    QString out;
    for (const TariffEntry &t : s.tariffs)
        out += t.ticked ? u'1' : u'0';
    return out;
}

// The default file as a full save of its own values writes it: the kopecks in
// two digits, and a line for the two empty program slots.
QByteArray savedDefaultFile()
{
    // QByteArray::replace leaves the bytes as they are when a text is absent, so both texts must
    // appear in kDefaultFile for the result to differ from it.
    return defaultFileWith("OstK=0", "OstK=00")
        .replace("/usr/bin/x-www-browser=0\r\n", "/usr/bin/x-www-browser=0\r\n=0\r\n");
}

// The balance as the dialog's two fields show it, joined by a comma.
QString balanceFields(qint64 kopecks)
{
    // splitBalance gives roubles and kopecks as two texts: a file with OstR=100 and OstK=5 loads
    // as 10005 kopecks and shows here as "100,05".
    const Settings::BalanceKeys keys = Settings::splitBalance(kopecks);
    return keys.roubles + u',' + keys.kopecks;
}

} // namespace

// These three types are columns of data tables below, and must be registered to be.
Q_DECLARE_METATYPE(MobilePlan)
Q_DECLARE_METATYPE(StatisticsPlace)
Q_DECLARE_METATYPE(std::optional<QRect>)

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before and cleanup after each test function, once for every data row, so
    // each row starts from an empty folder and a new SettingsFile.
    void init();
    void cleanup();

    void missingFileGetsTheDefaults();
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
    void refusedListLeavesTheFileAlone_data();
    void refusedListLeavesTheFileAlone();
    void warnings_data();
    void warnings();
    void saveKeepsWhatItDoesNotOwnAndDropsComments();
    void repeatedListSectionsAreWrittenOnce();
    void badValuesTakeTheDefault_data();
    void badValuesTakeTheDefault();
    void balanceSurvivesSaveAndReload_data();
    void balanceSurvivesSaveAndReload();
    void writtenValueReadsBackTheSame();
    void exitWritesOnlyBalanceAndPosition();
    void checkpointWritesOnlyTheBalance();
    void rereadTakesOnlyListAndSlots();
    void unwritableFileIsToldOnce_data();
    void unwritableFileIsToldOnce();
    void unreadableAtStartIsNeverWritten();
    void toldAgainAfterAWriteThatWorked();
    void defaultFileNeverGetsLimits();
    void limitsSectionIsReadAndKept();
    void limitsSetThisRunAreSaved();
    void limitValues_data();
    void limitValues();
    void saveLimitsWritesOnlyTheLimits_data();
    void saveLimitsWritesOnlyTheLimits();
    void saveLimitsRefusedAfterAnUnreadableStart();
    void countedKeysAreReadAndWrittenBack();
    void saveCountedWritesOnlyTheKeysSet_data();
    void saveCountedWritesOnlyTheKeysSet();
    void dataLimitsAreWrittenOnlyAsSet_data();
    void dataLimitsAreWrittenOnlyAsSet();
    void mobileKeysAreWrittenOnlyAsSet_data();
    void mobileKeysAreWrittenOnlyAsSet();
    void mobileValues_data();
    void mobileValues();
    void symbolicLink_data();
    void symbolicLink();
    void unusableAmountsAreKeptAndTold_data();
    void unusableAmountsAreKeptAndTold();
    void statisticsPlaceIsWrittenOnlyAsSet_data();
    void statisticsPlaceIsWrittenOnlyAsSet();
    void statisticsPlaceValues_data();
    void statisticsPlaceValues();
    void ussdCodes_data();
    void ussdCodes();

private:
    // Every test uses this one name inside its own temporary folder.
    QString iniPath() const { return m_dir->filePath(QStringLiteral("kalvine.ini")); }
    // A file holding these bytes, loaded into a fresh value.
    StoredSettings loadFrom(const QByteArray &bytes);

    // Made anew in init and dropped in cleanup, the settings file before the folder that holds it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsFile> m_file;
};

void TestSettingsFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The path does not exist yet; a test either writes its fixture there first or lets
    // LoadSettings make the file.
    m_file = std::make_unique<SettingsFile>(iniPath());
}

void TestSettingsFile::cleanup()
{
    // Give back whatever a test took away, so the folder can be removed.
    QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                             | QFileDevice::ExeOwner);
    QFile::setPermissions(iniPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_file.reset();
    m_dir.reset();
}

// QVERIFY returns from the function it stands in, so it cannot be used in one that returns a
// value; a fixture that cannot be written stops the whole run with qFatal instead.
StoredSettings TestSettingsFile::loadFrom(const QByteArray &bytes)
{
    StoredSettings s;
    if (!writeBytes(iniPath(), bytes))
        qFatal("cannot write the fixture");
    m_file->LoadSettings(s);
    return s;
}

// With no file at all, LoadSettings writes the default file and fills the value with the defaults.
void TestSettingsFile::missingFileGetsTheDefaults()
{
    StoredSettings s;
    m_file->LoadSettings(s);

    QCOMPARE(readBytes(iniPath()), kDefaultFile);
    // Every field that differs from a fresh StoredSettings is set here, so a changed default shows
    // in the comparison; 10000 is the 100,00 of OstR=100 and OstK=0, in kopecks.
    StoredSettings expected;
    expected.balance = 10000;
    expected.tariffs = {{kNight, true}, {kDay, false}};
    expected.correction = 5;
    expected.showMoney = expected.showOstat = expected.showTsys = 1;
    expected.language = 1;
    expected.altMode = 1;
    expected.left = 6030;
    expected.top = -30;
    expected.programs[0] = {QStringLiteral("/usr/bin/x-www-browser"), false};
    QCOMPARE(s, expected);
    // A load that wrote the file leaves it in sync, with nothing to warn about.
    QVERIFY(m_file->inSync());
    QVERIFY(!m_file->takeWarning());
}

void TestSettingsFile::defaultsOnlyForAFileWithoutSection_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("tariffLines");

    // Only a file without a section line gets the two default tariff lines; a file with any
    // section keeps its bytes and loads an empty list.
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

    const StoredSettings s = loadFrom(before);

    QCOMPARE(readBytes(iniPath()), after);
    QCOMPARE(s.tariffs.size(), tariffLines);
    // Keys a sectioned file lacks read as their defaults.
    QCOMPARE(s.correction, 5);
    QCOMPARE(s.left, 6030);
}

void TestSettingsFile::altMode_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("saved");

    // Before loading, the controls stand at hot keys only.
    QTest::newRow("0") << QByteArray("0") << 0 << QByteArray("Alt=0");
    QTest::newRow("1") << QByteArray("1") << 1 << QByteArray("Alt=1");
    QTest::newRow("2") << QByteArray("2") << 2 << QByteArray("Alt=2");
    QTest::newRow("3") << QByteArray("3") << 3 << QByteArray("Alt=3");
    // A number outside 0 to 3 changes nothing: the 2 held before loading stays, and the next save
    // writes Alt=2.
    QTest::newRow("7 keeps the controls") << QByteArray("7") << 2 << QByteArray("Alt=2");
    QTest::newRow("-1 keeps the controls") << QByteArray("-1") << 2 << QByteArray("Alt=2");
}

void TestSettingsFile::altMode()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, mode);
    QFETCH(QByteArray, saved);

    // The default file with only its Alt line changed.
    QVERIFY(writeBytes(iniPath(), defaultFileWith("Alt=1", "Alt=" + stored)));
    StoredSettings s;
    // The value the out-of-range rows must leave untouched.
    s.altMode = 2;
    m_file->LoadSettings(s);
    QCOMPARE(s.altMode, qint16(mode));

    QCOMPARE(m_file->SaveSettings(s), SaveOutcome::Saved);
    // Matching with a line break on each side keeps "Alt=2" from being found inside a longer line.
    QVERIFY(readBytes(iniPath()).contains("\r\n" + saved + "\r\n"));
}

void TestSettingsFile::language_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("language");
    QTest::addColumn<QByteArray>("saved");

    // Only 1 reads as 1; every other number reads as 0 and is written back as Language=0, so -1
    // becomes 0.
    QTest::newRow("1 Russian") << QByteArray("1") << 1 << QByteArray("Language=1");
    QTest::newRow("0 English") << QByteArray("0") << 0 << QByteArray("Language=0");
    QTest::newRow("2 English, saved as 0") << QByteArray("2") << 0 << QByteArray("Language=0");
    QTest::newRow("-1 English, saved as 0") << QByteArray("-1") << 0 << QByteArray("Language=0");
}

void TestSettingsFile::language()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, language);
    QFETCH(QByteArray, saved);

    const StoredSettings s = loadFrom(defaultFileWith("Language=1", "Language=" + stored));
    QCOMPARE(s.language, qint16(language));

    QCOMPARE(m_file->SaveSettings(s), SaveOutcome::Saved);
    QVERIFY(readBytes(iniPath()).contains("\r\n" + saved + "\r\n"));
}

void TestSettingsFile::storedTicks_data()
{
    QTest::addColumn<QByteArray>("tarif");
    QTest::addColumn<QStringList>("expectedLines");
    QTest::addColumn<QString>("expectedTicks");
    QTest::addColumn<QByteArray>("saved");

    // A line of the [tarif] section is one of these texts, an equals sign and the tick.
    const QString a = QStringLiteral("00:00 - 08:00   010,00");
    const QString b = QStringLiteral("08:00 - 20:00   020,03");
    const QString c = QStringLiteral("20:00 - 24:00   030,00");

    // Each line keeps its own tick, and the save writes the section back as it was.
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
    // Both copies of b take the 0 of the first one, giving "010"; the save writes b and a and
    // drops the second b with its 1.
    QTest::newRow("two identical lines, the first unticked")
        << QByteArray("08:00 - 20:00   020,03=0\r\n00:00 - 08:00   010,00=1\r\n"
                      "08:00 - 20:00   020,03=1\r\n")
        << QStringList{b, a, b} << QStringLiteral("010")
        << QByteArray("08:00 - 20:00   020,03=0\r\n00:00 - 08:00   010,00=1\r\n");
    // Blanks around the value are cut, so " 1" ticks the line while "yes" does not; the save
    // writes 0 and 1.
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

    // The fixture has a section, so no defaults are added and the list holds only these lines.
    const StoredSettings s = loadFrom("[tarif]\r\n" + tarif);
    QCOMPARE(lines(s), expectedLines);
    QCOMPARE(ticks(s), expectedTicks);

    QCOMPARE(m_file->SaveSettings(s), SaveOutcome::Saved);
    const QByteArray file = readBytes(iniPath());
    // [files] follows the list right after its closing blank line, so nothing of the old section
    // is left between them.
    QVERIFY2(file.contains("[tarif]\r\n" + saved + "\r\n[files]\r\n"), file.constData());
}

void TestSettingsFile::programSlotsWritten_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("autoStart");
    QTest::addColumn<QByteArray>("files");

    // The empty middle slot is still written, as "=0", which keeps the third slot's place; a path
    // with a blank is written as it stands.
    QTest::newRow("slots 0 and 2 filled")
        << QStringList{"/usr/bin/a", "", "/opt/c d/run"} << QStringLiteral("001")
        << QByteArray("/usr/bin/a=0\r\n=0\r\n/opt/c d/run=1\r\n");
    // Both slots make the same key, so one line is written, and the later slot's 0 wins over the
    // first one's 1.
    QTest::newRow("the same path twice: the later slot's tick")
        << QStringList{"/usr/bin/a", "/usr/bin/a", ""} << QStringLiteral("100")
        << QByteArray("/usr/bin/a=0\r\n=0\r\n");
    // All three empty slots give the one key "=0", with the last slot's tick, although the middle
    // slot was ticked.
    QTest::newRow("all three empty")
        << QStringList{"", "", ""} << QStringLiteral("010") << QByteArray("=0\r\n");
}

void TestSettingsFile::programSlotsWritten()
{
    QFETCH(QStringList, paths);
    QFETCH(QString, autoStart);
    QFETCH(QByteArray, files);

    // Loading first writes the default file, whose [files] section the save then writes anew at
    // the end.
    StoredSettings s;
    m_file->LoadSettings(s);
    // autoStart holds one character a slot, "1" for a ticked one.
    for (int i = 0; i < 3; ++i)
        s.programs[size_t(i)] = {paths.at(i), autoStart.at(i) == u'1'};

    QCOMPARE(m_file->SaveSettings(s), SaveOutcome::Saved);
    const QByteArray file = readBytes(iniPath());
    // The saved file ends with the [files] section and its blank line.
    QVERIFY2(file.endsWith("[files]\r\n" + files + "\r\n"), file.constData());
}

void TestSettingsFile::emptySlotBetweenTwoIsSkippedOnLoad()
{
    StoredSettings s;
    m_file->LoadSettings(s);
    s.programs = {{{QStringLiteral("/usr/bin/a"), false},
                   {QString(), false},
                   {QStringLiteral("/usr/bin/c"), true}}};
    QCOMPARE(m_file->SaveSettings(s), SaveOutcome::Saved);
    // The middle slot is on disk as an empty key.
    QVERIFY(readBytes(iniPath()).endsWith("[files]\r\n/usr/bin/a=0\r\n=0\r\n/usr/bin/c=1\r\n\r\n"));

    // Loading into the same value: empty keys are skipped, and the stored paths fill the slots
    // from the first one in file order.
    m_file->LoadSettings(s);

    QCOMPARE(s.programs[0].path, QStringLiteral("/usr/bin/a"));
    // The third stored line moved up into the second slot, with its tick.
    QCOMPARE(s.programs[1].path, QStringLiteral("/usr/bin/c"));
    QVERIFY(s.programs[1].autoStart);
    // The slot beyond the stored ones keeps what it held.
    QCOMPARE(s.programs[2].path, QStringLiteral("/usr/bin/c"));
}

void TestSettingsFile::refusedListLeavesTheFileAlone_data()
{
    QTest::addColumn<QList<TariffEntry>>("tariffs");
    QTest::addColumn<SaveOutcome>("outcome");

    // A save with no tariff line is refused as EmptyList, and one with lines but no tick as
    // NoTick.
    QTest::newRow("empty list") << QList<TariffEntry>() << SaveOutcome::EmptyList;
    QTest::newRow("no tick") << QList<TariffEntry>{{kNight, false}, {kDay, false}}
                             << SaveOutcome::NoTick;
}

void TestSettingsFile::refusedListLeavesTheFileAlone()
{
    QFETCH(QList<TariffEntry>, tariffs);
    QFETCH(SaveOutcome, outcome);

    StoredSettings s;
    m_file->LoadSettings(s);
    const QByteArray before = readBytes(iniPath());
    // The balance and showMoney change too, so an unchanged file shows the refusal writes nothing
    // at all, not only no list.
    s.tariffs = tariffs;
    s.balance = 25000;
    s.showMoney = 0;

    QCOMPARE(m_file->SaveSettings(s), outcome);
    QCOMPARE(readBytes(iniPath()), before);
    // A refusal is no failure to write: nothing to tell about the file.
    QVERIFY(m_file->inSync());
    QVERIFY(!m_file->takeWarning());
}

void TestSettingsFile::warnings_data()
{
    QTest::addColumn<SaveOutcome>("outcome");
    QTest::addColumn<bool>("russian");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    // The two tariff refusals share a title in each language; each text has two parts parted by
    // "\r".
    const QString ruTitle = QStringLiteral("Ошибка в списке тарифов");
    const QString enTitle = QStringLiteral("Mistake in the list of the tariffs");
    QTest::newRow("empty list, Russian")
        << SaveOutcome::EmptyList << true << ruTitle
        << QStringLiteral("Пустой список тарифов.\rВ списке должна быть как минимум одна строка.");
    QTest::newRow("empty list, English")
        << SaveOutcome::EmptyList << false << enTitle
        << QStringLiteral("The empty list of the tariffs.\r"
                          "In the list there should be as a minimum one line.");
    QTest::newRow("no tick, Russian")
        << SaveOutcome::NoTick << true << ruTitle
        << QStringLiteral("Используемую в данный момент строку\r"
                          "тарифов необходимо отметить  галочкой.");
    QTest::newRow("no tick, English")
        << SaveOutcome::NoTick << false << enTitle
        << QStringLiteral("The line, used in the given moment, of the tariffs\r"
                          "is necessary for noting by a tick.");
    // For NotWritten the title is the program's name in both languages, and the given path stands
    // in the text.
    QTest::newRow("not written, Russian")
        << SaveOutcome::NotWritten << true << QStringLiteral("Kalvine")
        << QStringLiteral("Не удалось сохранить остаток на счете.\r"
                          "Проверьте, что файл /x/kalvine.ini доступен для чтения и записи.");
    QTest::newRow("not written, English")
        << SaveOutcome::NotWritten << false << QStringLiteral("Kalvine")
        << QStringLiteral("The balance of the account could not be saved.\r"
                          "Check that the file /x/kalvine.ini can be read and written.");
}

void TestSettingsFile::warnings()
{
    QFETCH(SaveOutcome, outcome);
    QFETCH(bool, russian);
    QFETCH(QString, title);
    QFETCH(QString, text);

    // Only texts are made here; the path names no real file.
    const Settings::SaveWarning w =
        Settings::saveWarning(outcome, russian, QStringLiteral("/x/kalvine.ini"));
    QCOMPARE(w.title, title);
    QCOMPARE(w.text, text);
}

void TestSettingsFile::saveKeepsWhatItDoesNotOwnAndDropsComments()
{
    // Comment lines, a comment after a value, and a section and a key the program does not own.
    StoredSettings s = loadFrom("; Kalvine settings, edited by hand\r\n"
                                "[ostatok]\r\nOstR=100\r\nOstK=0\r\n"
                                "[show]\r\nTime=1 ; always\r\nMoney=1\r\nOstat=1\r\nTsys=1\r\n"
                                "[mine]\r\nnote=kept\r\n"
                                "[other]\r\nKor=5\r\nLink=ppp0\r\nLeft=6030\r\nTop=-30\r\n"
                                "Language=1\r\nAlt=1\r\nWho=me\r\n"
                                "[tarif]\r\n20:00 - 08:00   016,70=1\r\n"
                                "[files]\r\n/usr/bin/x-www-browser=0\r\n"
                                "; the end\r\n");
    // Link is read from the [other] section.
    QCOMPARE(s.link, QStringLiteral("ppp0"));
    s.correction = 12;

    QCOMPARE(m_file->SaveSettings(s), SaveOutcome::Saved);
    // Both comment lines are gone and "Time=1 ; always" keeps only "Time=1 " with its blank;
    // [mine] and Who=me stay in their places; OstK=0 becomes OstK=00, Kor takes the new 12, a
    // blank line closes every section, and an "=0" line stands for the empty program slots.
    QCOMPARE(readBytes(iniPath()),
             QByteArray("[ostatok]\r\nOstR=100\r\nOstK=00\r\n\r\n"
                        "[show]\r\nTime=1 \r\nMoney=1\r\nOstat=1\r\nTsys=1\r\n\r\n"
                        "[mine]\r\nnote=kept\r\n\r\n"
                        "[other]\r\nKor=12\r\nLink=ppp0\r\nLeft=6030\r\nTop=-30\r\nLanguage=1\r\n"
                        "Alt=1\r\nWho=me\r\n\r\n"
                        "[tarif]\r\n20:00 - 08:00   016,70=1\r\n\r\n"
                        "[files]\r\n/usr/bin/x-www-browser=0\r\n=0\r\n\r\n"));
}

// A hand-edited file with the list sections twice: the save writes each
// once, and no line of an old copy comes back or starts a program.
void TestSettingsFile::repeatedListSectionsAreWrittenOnce()
{
    StoredSettings s = loadFrom("[tarif]\r\n20:00 - 08:00   016,70=1\r\n"
                                "[files]\r\n/usr/bin/a=0\r\n"
                                "[tarif]\r\n08:00 - 20:00   020,03=0\r\n"
                                "[files]\r\n/usr/bin/xterm=1\r\n"
                                "[other]\r\nKor=3\r\n");
    // Only the first [tarif] is read, giving its one line.
    QCOMPARE(lines(s), QStringList{kNight});

    QCOMPARE(m_file->SaveSettings(s), SaveOutcome::Saved);
    const QByteArray file = readBytes(iniPath());
    QCOMPARE(file.count("[tarif]"), 1);
    QCOMPARE(file.count("[files]"), 1);
    // [other] now stands before the lists, and neither the 08:00 - 20:00 line nor /usr/bin/xterm=1
    // is written again.
    QVERIFY2(file.endsWith("[tarif]\r\n20:00 - 08:00   016,70=1\r\n\r\n"
                           "[files]\r\n/usr/bin/a=0\r\n=0\r\n\r\n"),
             file.constData());

    StoredSettings again;
    m_file->LoadSettings(again);
    QCOMPARE(again.tariffs, s.tariffs);
    // The second slot is empty after the reload: /usr/bin/xterm from the second [files] never
    // became a slot.
    QCOMPARE(again.programs[1], ProgramSlot{});
}

void TestSettingsFile::badValuesTakeTheDefault_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    // Kor takes its default 5 for a text that is no number, for 99999 and when the key is absent,
    // while 07 reads as 7.
    QTest::newRow("Kor=abc") << QByteArray("Kor=5") << QByteArray("Kor=abc")
                             << QStringLiteral("TxtKor") << QStringLiteral("5");
    QTest::newRow("Kor=99999") << QByteArray("Kor=5") << QByteArray("Kor=99999")
                               << QStringLiteral("TxtKor") << QStringLiteral("5");
    QTest::newRow("Kor=07") << QByteArray("Kor=5") << QByteArray("Kor=07")
                            << QStringLiteral("TxtKor") << QStringLiteral("7");
    QTest::newRow("Kor missing") << QByteArray("Kor=5") << QByteArray("Korr=9")
                                 << QStringLiteral("TxtKor") << QStringLiteral("5");
    // Left and Top take 6030 and -30 when empty or no number; 120 is taken as it stands.
    QTest::newRow("Left=") << QByteArray("Left=6030") << QByteArray("Left=")
                           << QStringLiteral("Left") << QStringLiteral("6030");
    QTest::newRow("Left=120") << QByteArray("Left=6030") << QByteArray("Left=120")
                              << QStringLiteral("Left") << QStringLiteral("120");
    QTest::newRow("Top=up") << QByteArray("Top=-30") << QByteArray("Top=up")
                            << QStringLiteral("Top") << QStringLiteral("-30");
    // Unlike a number outside its range, which keeps the value held before loading, a text that is
    // no number reads as the default 1, although the value starts at 3 here.
    QTest::newRow("Alt=x") << QByteArray("Alt=1") << QByteArray("Alt=x")
                           << QStringLiteral("AltMode") << QStringLiteral("1");
    // Money reads 7 as 1 and takes 0; Tsys also takes 2.
    QTest::newRow("Money=7") << QByteArray("Money=1") << QByteArray("Money=7")
                             << QStringLiteral("ChkMoney") << QStringLiteral("1");
    QTest::newRow("Money=0") << QByteArray("Money=1") << QByteArray("Money=0")
                             << QStringLiteral("ChkMoney") << QStringLiteral("0");
    QTest::newRow("Tsys=2 greyed") << QByteArray("Tsys=1") << QByteArray("Tsys=2")
                                   << QStringLiteral("ChkTsys") << QStringLiteral("2");
    QTest::newRow("Language=ru") << QByteArray("Language=1") << QByteArray("Language=ru")
                                 << QStringLiteral("Language") << QStringLiteral("1");
    // A rouble or kopeck part that is no number, or kopecks above 99 such as 250, leaves the
    // balance at the default file's 100,00; OstK=5 gives 100,05.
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

    QVERIFY(writeBytes(iniPath(), defaultFileWith(line, stored)));
    StoredSettings s;
    // The 3 the Alt=x row must not keep.
    s.altMode = 3;
    m_file->LoadSettings(s);

    // The names from the data table pick a read value, so one table covers fields of every type.
    const QHash<QString, QString> read = {
        {QStringLiteral("TxtKor"), QString::number(s.correction)},
        {QStringLiteral("Left"), QString::number(s.left)},
        {QStringLiteral("Top"), QString::number(s.top)},
        {QStringLiteral("AltMode"), QString::number(s.altMode)},
        {QStringLiteral("ChkMoney"), QString::number(s.showMoney)},
        {QStringLiteral("ChkTsys"), QString::number(s.showTsys)},
        {QStringLiteral("Language"), QString::number(s.language)},
        {QStringLiteral("LblOstat"), balanceFields(s.balance)},
    };
    // A name missing from the hash fails here rather than comparing with an empty text.
    QVERIFY(read.contains(field));
    QCOMPARE(read.value(field), expected);

    // The next save writes a whole number for every numeric key.
    QCOMPARE(m_file->SaveSettings(s), SaveOutcome::Saved);
    const QByteArray file = readBytes(iniPath());
    for (const char *key : {"OstR=", "OstK=", "Money=", "Ostat=", "Tsys=", "Kor=", "Left=",
                            "Top=", "Language=", "Alt="}) {
        // The key must stand alone on its line, followed only by digits with an optional minus, so
        // a kept text such as "abc" or a blank after a number would not match.
        const QRegularExpression number(QStringLiteral("\r\n%1-?[0-9]+\r\n").arg(QLatin1String(key)));
        QVERIFY2(number.match(QString::fromLatin1(file)).hasMatch(), key);
    }
}

void TestSettingsFile::balanceSurvivesSaveAndReload_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("stored");

    // The shown text goes through Digits::amount to kopecks and is stored as a signed rouble part
    // and a two-digit kopeck part: -1,70 is -170 kopecks, written OstR=-1 and OstK=70.
    QTest::newRow("-0,30") << QStringLiteral("-0,30") << QByteArray("OstR=-0\r\nOstK=30");
    // With no roubles the sign stays on OstR as -0, and the reload below gets the same negative
    // amount back.
    QTest::newRow("-,30 as the counter shows it")
        << QStringLiteral("-,30") << QByteArray("OstR=-0\r\nOstK=30");
    QTest::newRow("-1,70") << QStringLiteral("-1,70") << QByteArray("OstR=-1\r\nOstK=70");
    // A point works like the comma, and five kopecks are written 05.
    QTest::newRow("-12.05 with a point") << QStringLiteral("-12.05")
                                         << QByteArray("OstR=-12\r\nOstK=05");
    QTest::newRow(",50") << QStringLiteral(",50") << QByteArray("OstR=0\r\nOstK=50");
    // Balances wider than the dialog's fields are stored whole.
    QTest::newRow("12345,67, beyond the dialog's fields")
        << QStringLiteral("12345,67") << QByteArray("OstR=12345\r\nOstK=67");
    QTest::newRow("-99999,99") << QStringLiteral("-99999,99") << QByteArray("OstR=-99999\r\nOstK=99");
}

void TestSettingsFile::balanceSurvivesSaveAndReload()
{
    QFETCH(QString, shown);
    QFETCH(QByteArray, stored);

    const std::optional<qint64> balance = Digits::amount(shown);
    QVERIFY(balance);
    StoredSettings s;
    m_file->LoadSettings(s);
    s.balance = *balance;

    QCOMPARE(m_file->SaveSettings(s), SaveOutcome::Saved);
    const QByteArray file = readBytes(iniPath());
    // [ostatok] leads the saved file.
    QVERIFY2(file.startsWith("[ostatok]\r\n" + stored + "\r\n"), file.constData());

    StoredSettings again;
    m_file->LoadSettings(again);
    QCOMPARE(again.balance, *balance);
}

// Whatever the value, what is written reads back as the same value.
void TestSettingsFile::writtenValueReadsBackTheSame()
{
    StoredSettings s;
    s.balance = -123456;
    // A tariff text in Cyrillic, with only the second line ticked.
    s.tariffs = {{QStringLiteral("00:00 - 24:00   001,05"), false},
                 {QStringLiteral("Праздник"), true}};
    s.correction = 999;
    s.showMoney = 0;
    // A three-state value of 2 comes back too.
    s.showOstat = 2;
    s.showTsys = 1;
    s.language = 0;
    s.altMode = 2;
    s.left = -400;
    s.top = 12000;
    // A path with Cyrillic and a blank, and every slot filled.
    s.programs = {{{QStringLiteral("/opt/мой браузер/run"), true},
                   {QStringLiteral("/usr/bin/b"), false},
                   {QStringLiteral("/usr/bin/c"), true}}};
    QCOMPARE(m_file->SaveSettings(s), SaveOutcome::Saved);

    StoredSettings again;
    // Starts away from 2, so the 2 read must come from the file.
    again.altMode = 0;
    m_file->LoadSettings(again);
    QCOMPARE(again, s);
}

void TestSettingsFile::exitWritesOnlyBalanceAndPosition()
{
    StoredSettings s;
    m_file->LoadSettings(s);

    // 8706 kopecks give OstR=87 and OstK=06, Left and Top take the two other arguments, and every
    // other byte stays as in the default file.
    QVERIFY(m_file->SaveOnExit(8706, 1500, 300));

    QByteArray expected = defaultFileWith("OstR=100", "OstR=87");
    expected.replace("OstK=0\r\n", "OstK=06\r\n")
        .replace("Left=6030", "Left=1500")
        .replace("Top=-30", "Top=300");
    QCOMPARE(readBytes(iniPath()), expected);
}

void TestSettingsFile::checkpointWritesOnlyTheBalance()
{
    StoredSettings s;
    m_file->LoadSettings(s);

    // -5 kopecks give OstR=-0 and OstK=05, and nothing else in the file changes.
    QVERIFY(m_file->SaveBalance(-5));

    QCOMPARE(readBytes(iniPath()),
             defaultFileWith("OstR=100", "OstR=-0").replace("OstK=0\r\n", "OstK=05\r\n"));
}

void TestSettingsFile::rereadTakesOnlyListAndSlots()
{
    // The file's one slot is /usr/bin/mail, ticked.
    StoredSettings s = loadFrom(defaultFileWith("/usr/bin/x-www-browser=0", "/usr/bin/mail=1"));
    s.tariffs = {{QStringLiteral("01:00 - 02:00   003,00"), true}};
    s.programs[0] = {QStringLiteral("/usr/bin/other"), false};
    s.programs[1] = {QStringLiteral("/usr/bin/typed"), true};
    s.correction = 9;

    // The list and the slots come back from the file, two lines ticked "10" and the mail slot, in
    // place of the changes above.
    QVERIFY(m_file->ReadTariffsAndSlots(s));

    QCOMPARE(lines(s), (QStringList{kNight, kDay}));
    QCOMPARE(ticks(s), QStringLiteral("10"));
    QCOMPARE(s.programs[0], (ProgramSlot{QStringLiteral("/usr/bin/mail"), true}));
    // Beyond the stored slots the user's text and tick stay, as does
    // everything that is not the list or the slots.
    QCOMPARE(s.programs[1], (ProgramSlot{QStringLiteral("/usr/bin/typed"), true}));
    QCOMPARE(s.correction, 9);

    // A file gone unreadable takes nothing away.
    const StoredSettings before = s;
    // Only write permission, so the file cannot be read.
    QVERIFY(QFile::setPermissions(iniPath(), QFileDevice::WriteOwner));
    {
        FileAccessGuard asUser;
        QVERIFY2(asUser.active(), "cannot lower file permissions for the test");
        // The read fails and the value stays exactly as it was.
        QVERIFY(!m_file->ReadTariffsAndSlots(s));
    }
    QCOMPARE(s, before);
}

void TestSettingsFile::unwritableFileIsToldOnce_data()
{
    QTest::addColumn<QString>("kind");
    // In the first case the file exists and only its folder goes read-only after loading; in the
    // second a folder stands at the file's path.
    QTest::newRow("read-only folder") << QStringLiteral("read-only folder");
    QTest::newRow("a folder in the file's place") << QStringLiteral("folder");
}

// Every kind of write fails alike, the file keeps what it holds, and the
// failure is to be told once, not on every write.
void TestSettingsFile::unwritableFileIsToldOnce()
{
    QFETCH(QString, kind);

    const QByteArray old = defaultFileWith("OstR=100", "OstR=4321");
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("kalvine.ini")));
    else
        QVERIFY(writeBytes(iniPath(), old));

    FileAccessGuard asUser;
    QVERIFY2(asUser.active(), "cannot lower file permissions for the test");
    StoredSettings s;
    // Loading comes before the folder loses its write permission, so in the first case the old
    // file can still be read.
    m_file->LoadSettings(s);
    if (kind == QLatin1String("read-only folder"))
        QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    QCOMPARE(m_file->SaveSettings(s), SaveOutcome::NotWritten);
    QVERIFY(!m_file->inSync());
    // The first failed write is to be told.
    QVERIFY(m_file->takeWarning());
    QVERIFY(!m_file->SaveBalance(432095));
    QVERIFY(!m_file->SaveOnExit(432095, 0, 0));
    // Two more failures give no second warning.
    QVERIFY(!m_file->takeWarning());
    // What is in force is not read back over from a file that lacks it.
    QVERIFY(!m_file->ReadTariffsAndSlots(s));

    // Write permission comes back before the checks, and for cleanup.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                     | QFileDevice::ExeOwner));
    if (kind == QLatin1String("folder")) {
        QVERIFY(QFileInfo(iniPath()).isDir());
        // Nothing was written into the folder.
        QCOMPARE(QDir(iniPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    } else {
        QCOMPARE(readBytes(iniPath()), old);
    }
    // The folder holds nothing else whose name begins with kalvine.ini.
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("kalvine.ini*")},
                                           QDir::AllEntries | QDir::Hidden),
             QStringList{QStringLiteral("kalvine.ini")});
}

// A file that could not be read at start-up left this run with the defaults'
// balance: no write of this run may land over the user's real one, even once
// the file can be read again.
void TestSettingsFile::unreadableAtStartIsNeverWritten()
{
    const QByteArray old = defaultFileWith("OstR=100", "OstR=4321");
    QVERIFY(writeBytes(iniPath(), old));
    StoredSettings s;
    {
        FileAccessGuard asUser;
        QVERIFY2(asUser.active(), "cannot lower file permissions for the test");
        // Unreadable only while loading, so the balance read is the default 10000 rather than the
        // 4321 in the file.
        QVERIFY(QFile::setPermissions(iniPath(), QFileDevice::WriteOwner));
        m_file->LoadSettings(s);
        // Readable and writable again before any write, so the refusals below do not come from
        // permissions.
        QVERIFY(QFile::setPermissions(iniPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    QCOMPARE(s.balance, 10000);
    QVERIFY(!m_file->inSync());

    // Every write of this run is refused, ReadTariffsAndSlots too, and only the first refusal is
    // told.
    QCOMPARE(m_file->SaveSettings(s), SaveOutcome::NotWritten);
    QVERIFY(m_file->takeWarning());
    QVERIFY(!m_file->SaveBalance(9000));
    QVERIFY(!m_file->SaveOnExit(9000, 0, 0));
    QVERIFY(!m_file->ReadTariffsAndSlots(s));
    QVERIFY(!m_file->takeWarning());
    QCOMPARE(readBytes(iniPath()), old);
}

void TestSettingsFile::toldAgainAfterAWriteThatWorked()
{
    StoredSettings s;
    m_file->LoadSettings(s);
    // With on set the folder keeps read and execute only; with it off, write comes back.
    const auto readOnly = [this](bool on) {
        return QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                        | (on ? QFileDevice::Permissions()
                                                              : QFileDevice::WriteOwner));
    };
    FileAccessGuard asUser;
    QVERIFY2(asUser.active(), "cannot lower file permissions for the test");

    QVERIFY(readOnly(true));
    QVERIFY(!m_file->SaveOnExit(100, 0, 0));
    QVERIFY(m_file->takeWarning());

    QVERIFY(readOnly(false));
    // A write that works brings the file back in sync, with 1234 kopecks as OstR=12 and OstK=34.
    QVERIFY(m_file->SaveBalance(1234));
    QVERIFY(m_file->inSync());
    QVERIFY(readBytes(iniPath()).startsWith("[ostatok]\r\nOstR=12\r\nOstK=34\r\n"));

    QVERIFY(readOnly(true));
    QCOMPARE(m_file->SaveSettings(s), SaveOutcome::NotWritten);
    // After that success a new failure is told again.
    QVERIFY(m_file->takeWarning());
    QVERIFY(readOnly(false));
}

// A file that never had limits keeps its lines through every kind of write.
void TestSettingsFile::defaultFileNeverGetsLimits()
{
    StoredSettings s;
    m_file->LoadSettings(s);
    // The default file has no limits: no threshold, no hang-up, and nothing stored.
    QCOMPARE(s.warnBelow, std::nullopt);
    QVERIFY(!s.hangUpAtZero);
    QVERIFY(!s.limitsStored);
    QCOMPARE(readBytes(iniPath()), kDefaultFile);

    QVERIFY(m_file->SaveBalance(s.balance));
    QVERIFY(m_file->SaveOnExit(s.balance, s.left, s.top));
    // The checkpoint and the exit write the same values back, changing only OstK=0 to OstK=00.
    QCOMPARE(readBytes(iniPath()), defaultFileWith("OstK=0", "OstK=00"));
    QCOMPARE(m_file->SaveSettings(s), SaveOutcome::Saved);
    // The full save adds no [limits] section.
    QCOMPARE(readBytes(iniPath()), savedDefaultFile());

    StoredSettings again;
    m_file->LoadSettings(again);
    QCOMPARE(again, s);
}

void TestSettingsFile::limitsSectionIsReadAndKept()
{
    // Warn is an amount: 10,00 reads as 1000 kopecks.
    const QByteArray limits = "[limits]\r\nWarn=10,00\r\nHangUp=1\r\n";
    const StoredSettings s = loadFrom(kDefaultFile + limits);
    QCOMPARE(s.warnBelow, std::optional<qint64>(1000));
    QVERIFY(s.hangUpAtZero);
    QVERIFY(s.limitsStored);

    // The checkpoint and the exit leave the section where it is.
    QVERIFY(m_file->SaveBalance(s.balance));
    QVERIFY(m_file->SaveOnExit(s.balance, s.left, s.top));
    // Both writes keep the section at the end, closed by a blank line.
    QCOMPARE(readBytes(iniPath()), defaultFileWith("OstK=0", "OstK=00") + limits + "\r\n");

    // A full save writes the lists anew at the end, after the section.
    QCOMPARE(m_file->SaveSettings(s), SaveOutcome::Saved);
    QByteArray expected = savedDefaultFile();
    // The expected bytes are the full save with the section put just before [tarif].
    expected.insert(expected.indexOf("[tarif]"), limits + "\r\n");
    QCOMPARE(readBytes(iniPath()), expected);

    StoredSettings again;
    m_file->LoadSettings(again);
    QCOMPARE(again, s);
}

void TestSettingsFile::limitsSetThisRunAreSaved()
{
    StoredSettings s;
    m_file->LoadSettings(s);
    // -530 kopecks are to be written as Warn=-5,30, next to HangUp=1.
    s.warnBelow = -530;
    s.hangUpAtZero = true;
    s.limitsStored = true;

    QCOMPARE(m_file->SaveSettings(s), SaveOutcome::Saved);
    QByteArray expected = savedDefaultFile();
    expected.insert(expected.indexOf("[tarif]"), "[limits]\r\nWarn=-5,30\r\nHangUp=1\r\n\r\n");
    QCOMPARE(readBytes(iniPath()), expected);

    StoredSettings again;
    m_file->LoadSettings(again);
    QCOMPARE(again, s);
}

void TestSettingsFile::limitValues_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<bool>("warns");
    QTest::addColumn<qint64>("warnBelow");
    QTest::addColumn<bool>("hangUp");
    QTest::addColumn<QByteArray>("saved");

    // An empty Warn is off and is written back empty.
    QTest::newRow("empty Warn: off") << QByteArray("Warn=\r\nHangUp=0\r\n") << false << qint64(0)
                                     << false << QByteArray("Warn=\r\nHangUp=0\r\n");
    // A Warn that cannot be used is off, and stays as the user wrote it.
    QTest::newRow("Warn=abc: off, HangUp=yes: no")
        << QByteArray("Warn=abc\r\nHangUp=yes\r\n") << false << qint64(0) << false
        << QByteArray("Warn=abc\r\nHangUp=0\r\n");
    // A negative threshold under one rouble keeps its sign: -0,30 reads as -30.
    QTest::newRow("Warn=-0,30") << QByteArray("Warn=-0,30\r\nHangUp=1\r\n") << true << qint64(-30)
                                << true << QByteArray("Warn=-0,30\r\nHangUp=1\r\n");
    // 10.5 with a point reads as 1050 and is written 10,50; a missing HangUp is off and is written
    // HangUp=0.
    QTest::newRow("Warn=10.5 with a point, HangUp missing")
        << QByteArray("Warn=10.5\r\n") << true << qint64(1050) << false
        << QByteArray("Warn=10,50\r\nHangUp=0\r\n");
    // ,05 reads as 5 kopecks and gains its zero roubles when written.
    QTest::newRow("Warn=,05 without roubles") << QByteArray("Warn=,05\r\nHangUp=0\r\n") << true
                                              << qint64(5) << false
                                              << QByteArray("Warn=0,05\r\nHangUp=0\r\n");
    // Blanks around both values are cut: " 7 " gives 700 and " 1" turns HangUp on.
    QTest::newRow("Warn=7 whole roubles") << QByteArray("Warn= 7 \r\nHangUp= 1\r\n") << true
                                          << qint64(700) << true
                                          << QByteArray("Warn=7,00\r\nHangUp=1\r\n");
    // An amount beyond that range is off and is kept as written.
    QTest::newRow("Warn beyond a balance's nine digits: off")
        << QByteArray("Warn=1000000000,00\r\nHangUp=0\r\n") << false << qint64(0) << false
        << QByteArray("Warn=1000000000,00\r\nHangUp=0\r\n");
    // With Warn absent, Note stays, and an empty Warn= is added after the keys already there.
    QTest::newRow("Warn missing, keys of its own kept")
        << QByteArray("HangUp=1\r\nNote=mine\r\n") << false << qint64(0) << true
        << QByteArray("HangUp=1\r\nNote=mine\r\nWarn=\r\n");
    // Even an empty section counts as stored, and both keys get written into it.
    QTest::newRow("empty section: off, and stays stored")
        << QByteArray() << false << qint64(0) << false << QByteArray("Warn=\r\nHangUp=0\r\n");
}

void TestSettingsFile::limitValues()
{
    QFETCH(QByteArray, section);
    QFETCH(bool, warns);
    QFETCH(qint64, warnBelow);
    QFETCH(bool, hangUp);
    QFETCH(QByteArray, saved);

    // Off, but not written empty: the text could not be used, and is told.
    const bool kept = !warns && !saved.contains("Warn=\r\n");
    // Only the kept rows, such as Warn=abc, expect a warning on loading.
    if (kept)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Warn=.* is ignored")));
    const StoredSettings s = loadFrom(kDefaultFile + "[limits]\r\n" + section);
    QCOMPARE(s.warnBelow, warns ? std::optional<qint64>(warnBelow) : std::nullopt);
    QCOMPARE(s.hangUpAtZero, hangUp);
    QVERIFY(s.limitsStored);
    // Otherwise the dialog shows what the file will hold.
    const QByteArray warnLine = "Warn=" + Settings::limitText(s.warnBelow).toLatin1() + "\r\n";
    // For 10.5, limitText(1050) is "10,50", the text of the saved line; for Warn=abc the empty
    // text is not what is saved.
    QCOMPARE(saved.contains(warnLine), !kept);

    QCOMPARE(m_file->SaveSettings(s), SaveOutcome::Saved);
    const QByteArray file = readBytes(iniPath());
    // The section keeps its place right before [tarif], with nothing but its own lines in between.
    QVERIFY2(file.contains("\r\n[limits]\r\n" + saved + "\r\n[tarif]\r\n"), file.constData());

    StoredSettings again;
    m_file->LoadSettings(again);
    QCOMPARE(again, s);
}

void TestSettingsFile::saveLimitsWritesOnlyTheLimits_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("warns");
    QTest::addColumn<qint64>("warnBelow");
    QTest::addColumn<bool>("hangUp");
    QTest::addColumn<QByteArray>("after");

    // With no section yet, SaveLimits appends one at the end of the file.
    QTest::newRow("default file: the section goes at the end")
        << kDefaultFile << true << qint64(1000) << true
        << kDefaultFile + "[limits]\r\nWarn=10,00\r\nHangUp=1\r\n\r\n";
    QTest::newRow("negative threshold") << kDefaultFile << true << qint64(-30) << false
                                        << kDefaultFile + "[limits]\r\nWarn=-0,30\r\nHangUp=0\r\n\r\n";
    // Off and off still write both keys.
    QTest::newRow("both off still make the section")
        << kDefaultFile << false << qint64(0) << false
        << kDefaultFile + "[limits]\r\nWarn=\r\nHangUp=0\r\n\r\n";

    // A hand-placed section keeps its place, its name's case and its own keys.
    QByteArray middle = kDefaultFile;
    // The section is named [Limits] and its key hangup; both are found despite the case and keep
    // their case when written.
    middle.insert(middle.indexOf("[other]"), "[Limits]\r\nhangup=1\r\nNote=mine\r\nWarn=3,00\r\n\r\n");
    QByteArray changed = kDefaultFile;
    // Only the values change in place: 12345 kopecks become Warn=123,45, and hangup=0, with Note
    // still between them.
    changed.insert(changed.indexOf("[other]"),
                   "[Limits]\r\nhangup=0\r\nNote=mine\r\nWarn=123,45\r\n\r\n");
    QTest::newRow("section in the middle") << middle << true << qint64(12345) << false << changed;
}

void TestSettingsFile::saveLimitsWritesOnlyTheLimits()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, warns);
    QFETCH(qint64, warnBelow);
    QFETCH(bool, hangUp);
    QFETCH(QByteArray, after);

    // Its values are not used; the load gives the SettingsFile the file's state before SaveLimits.
    loadFrom(before);
    const std::optional<qint64> threshold = warns ? std::optional<qint64>(warnBelow) : std::nullopt;

    QVERIFY(m_file->SaveLimits(threshold, hangUp));
    QCOMPARE(readBytes(iniPath()), after);
    QVERIFY(m_file->inSync());

    StoredSettings again;
    m_file->LoadSettings(again);
    QCOMPARE(again.warnBelow, threshold);
    QCOMPARE(again.hangUpAtZero, hangUp);
    QVERIFY(again.limitsStored);
}

// Like every other write of a run that started on an unreadable file.
void TestSettingsFile::saveLimitsRefusedAfterAnUnreadableStart()
{
    const QByteArray old = defaultFileWith("OstR=100", "OstR=4321");
    QVERIFY(writeBytes(iniPath(), old));
    StoredSettings s;
    {
        FileAccessGuard asUser;
        QVERIFY2(asUser.active(), "cannot lower file permissions for the test");
        QVERIFY(QFile::setPermissions(iniPath(), QFileDevice::WriteOwner));
        m_file->LoadSettings(s);
        QVERIFY(QFile::setPermissions(iniPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    QVERIFY(!m_file->inSync());

    // The first refusal is told, the second not.
    QVERIFY(!m_file->SaveLimits(1000, true));
    QVERIFY(m_file->takeWarning());
    QVERIFY(!m_file->SaveLimits(std::nullopt, false));
    QVERIFY(!m_file->takeWarning());
    QCOMPARE(readBytes(iniPath()), old);
}

// A hand-edited file with every way of choosing what is counted: read as
// values, and a full save leaves the keys as they were written.
void TestSettingsFile::countedKeysAreReadAndWrittenBack()
{
    // A blank before wwan0, and an entry of only a blank in the connections list.
    const QByteArray file = defaultFileWith(
        "Kor=5", "Kor=5\r\nLink= wwan0\r\nMetered=1\r\nConnection=Mobile, ,a,b-uuid");
    StoredSettings s = loadFrom(file);
    // The link reads without its blank, and the blank entry is dropped from the list.
    QCOMPARE(s.link, QStringLiteral("wwan0"));
    QVERIFY(s.metered);
    QCOMPARE(s.connections, (QStringList{"Mobile", "a", "b-uuid"}));

    QCOMPARE(m_file->SaveSettings(s), SaveOutcome::Saved);
    // The full save writes the three keys back as they stood, blanks included, in their place
    // between Kor and Left.
    QVERIFY(readBytes(iniPath()).contains("[other]\r\nKor=5\r\nLink= wwan0\r\nMetered=1\r\n"
                                          "Connection=Mobile, ,a,b-uuid\r\nLeft=6030\r\n"));
}

void TestSettingsFile::saveCountedWritesOnlyTheKeysSet_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("metered");
    QTest::addColumn<QStringList>("connections");
    QTest::addColumn<QByteArray>("after");

    const QByteArray other = "[other]\r\nKor=5\r\n";
    // Nothing set leaves the keys alone; the trailing blank line is the one every written section
    // ends with.
    QTest::newRow("nothing set, nothing stored: the file stays")
        << other << QString() << false << QStringList() << other + "\r\n";
    QTest::newRow("metered") << other << QString() << true << QStringList()
                             << other + "Metered=1\r\n\r\n";
    // Connections are joined by commas, and a name may hold a blank.
    QTest::newRow("two connections, one named with a blank")
        << other << QString() << false << QStringList{"Hotel Wi-Fi", "0b5e-uuid"}
        << other + "Connection=Hotel Wi-Fi,0b5e-uuid\r\n\r\n";
    // Setting the interface removes the Connection key and writes Link.
    QTest::newRow("the interface instead of the connection")
        << other + "Connection=Mobile\r\n" << QStringLiteral("ppp0") << false << QStringList()
        << other + "Link=ppp0\r\n\r\n";
    // With nothing set, all three keys are taken out.
    QTest::newRow("back to any default route takes every key out")
        << other + "Link=ppp0\r\nMetered=1\r\nConnection=Mobile\r\n" << QString() << false
        << QStringList() << other + "\r\n";
}

void TestSettingsFile::saveCountedWritesOnlyTheKeysSet()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, link);
    QFETCH(bool, metered);
    QFETCH(QStringList, connections);
    QFETCH(QByteArray, after);

    StoredSettings s = loadFrom(before);
    s.link = link;
    s.metered = metered;
    s.connections = connections;
    QVERIFY(m_file->SaveCounted(s));
    QCOMPARE(readBytes(iniPath()), after);

    StoredSettings again;
    m_file->LoadSettings(again);
    QCOMPARE(again.link, link);
    QCOMPARE(again.metered, metered);
    QCOMPARE(again.connections, connections);
}

void TestSettingsFile::dataLimitsAreWrittenOnlyAsSet_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("periodDay");
    QTest::addColumn<qint64>("warn"); // 0: off
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QByteArray>("after");

    const QByteArray limits = "[limits]\r\nWarn=10,00\r\nHangUp=0\r\n";
    // A period from day 1 and no data limits write no key.
    QTest::newRow("the calendar month and no data limits add nothing")
        << limits << 1 << qint64(0) << qint64(0) << limits + "\r\n";
    // Each key set is added to the [limits] section after Warn and HangUp.
    QTest::newRow("a period from the 15th and both limits")
        << limits << 15 << qint64(900) << qint64(1000)
        << limits + "PeriodDay=15\r\nDataWarn=900\r\nDataLimit=1000\r\n\r\n";
    // Back to day 1 and no limits, the three keys go and the rest of the section stays.
    QTest::newRow("turned off again, the keys go")
        << limits + "PeriodDay=15\r\nDataWarn=900\r\nDataLimit=1000\r\n" << 1 << qint64(0)
        << qint64(0) << limits + "\r\n";
    // A file without [limits] gets a new section at its end, holding only DataLimit.
    QTest::newRow("a file without limits gets only what is set")
        << QByteArray("[other]\r\nKor=5\r\n") << 1 << qint64(0) << qint64(5000)
        << QByteArray("[other]\r\nKor=5\r\n\r\n[limits]\r\nDataLimit=5000\r\n\r\n");
}

void TestSettingsFile::dataLimitsAreWrittenOnlyAsSet()
{
    QFETCH(QByteArray, before);
    QFETCH(int, periodDay);
    QFETCH(qint64, warn);
    QFETCH(qint64, limit);
    QFETCH(QByteArray, after);

    StoredSettings s = loadFrom(before);
    s.periodDay = periodDay;
    // The table's 0 stands for no limit.
    s.dataWarnMB = warn ? std::optional<qint64>(warn) : std::nullopt;
    s.dataLimitMB = limit ? std::optional<qint64>(limit) : std::nullopt;
    QVERIFY(m_file->SaveDataLimits(s));
    QCOMPARE(readBytes(iniPath()), after);

    StoredSettings again;
    m_file->LoadSettings(again);
    QCOMPARE(again.periodDay, periodDay);
    QCOMPARE(again.dataWarnMB, s.dataWarnMB);
    QCOMPARE(again.dataLimitMB, s.dataLimitMB);
}

void TestSettingsFile::mobileKeysAreWrittenOnlyAsSet_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<MobilePlan>("plan");
    QTest::addColumn<QByteArray>("after");

    const QByteArray other = "[other]\r\nKor=5\r\n";
    MobilePlan full;
    // Prices are kopecks written with a comma: 15 as 0,15, 6000 as 60,00 and 99000 as 990,00; the
    // allowance is whole megabytes.
    full.homePerMB = 15;
    full.roamingPerHour = 6000;
    full.roamingPerMB = 99000;
    full.allowanceMB = 3000;
    full.modem = QStringLiteral("a1b2c3");
    full.ussdCode = QStringLiteral("*100#");
    full.ussdAfterConnection = true;
    MobilePlan perMB;
    // 150 kopecks are written PerMB=1,50.
    perMB.homePerMB = 150;
    QTest::newRow("nothing set adds nothing") << other << MobilePlan() << other + "\r\n";
    QTest::newRow("every key") << other << full
                               << other + "\r\n[mobile]\r\nPerMB=0,15\r\nRoamHour=60,00\r\n"
                                          "RoamMB=990,00\r\nAllowanceMB=3000\r\nModem=a1b2c3\r\n"
                                          "Ussd=*100#\r\nUssdAfter=1\r\n\r\n";
    QTest::newRow("only the price by the megabyte")
        << other << perMB << other + "\r\n[mobile]\r\nPerMB=1,50\r\n\r\n";
    // An empty plan takes the whole [mobile] section out.
    QTest::newRow("all taken out again: the section goes")
        << other + "[mobile]\r\nPerMB=0,15\r\nRoamMB=990,00\r\n" << MobilePlan() << other + "\r\n";
}

void TestSettingsFile::mobileKeysAreWrittenOnlyAsSet()
{
    QFETCH(QByteArray, before);
    QFETCH(MobilePlan, plan);
    QFETCH(QByteArray, after);

    loadFrom(before);
    QVERIFY(m_file->SaveMobile(plan));
    QCOMPARE(readBytes(iniPath()), after);
    StoredSettings again;
    m_file->LoadSettings(again);
    QCOMPARE(again.mobile, plan);
    // A full save leaves the section as it is.
    again.tariffs = {{QStringLiteral("00:00 - 24:00   001,00"), true}};
    QCOMPARE(m_file->SaveSettings(again), Settings::SaveOutcome::Saved);
    StoredSettings third;
    m_file->LoadSettings(third);
    QCOMPARE(third.mobile, plan);
}

void TestSettingsFile::mobileValues_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<std::optional<qint64>>("perMB");
    QTest::addColumn<std::optional<qint64>>("allowanceMB");
    QTest::addColumn<int>("told"); // lines on standard error
    using O = std::optional<qint64>;
    // 1,25 reads as 125 kopecks, and the allowance as whole megabytes.
    QTest::newRow("comma") << QByteArray("PerMB=1,25\r\nAllowanceMB=500") << O(125) << O(500) << 0;
    // A point and blanks around the values are accepted: 0.5 gives 50.
    QTest::newRow("point, blanks") << QByteArray("PerMB= 0.5 \r\nAllowanceMB= 7 ") << O(50) << O(7)
                                   << 0;
    // Negative values set nothing, and each of the two lines is told.
    QTest::newRow("a negative price is none") << QByteArray("PerMB=-1,00\r\nAllowanceMB=-5") << O()
                                              << O() << 2;
    QTest::newRow("words are none") << QByteArray("PerMB=cheap\r\nAllowanceMB=lots") << O() << O()
                                    << 2;
    // Zero is a price, while a zero allowance sets nothing and is not told.
    QTest::newRow("zero is a price, not an allowance") << QByteArray("PerMB=0\r\nAllowanceMB=0")
                                                       << O(0) << O() << 0;
}

void TestSettingsFile::mobileValues()
{
    QFETCH(QByteArray, line);
    QFETCH(std::optional<qint64>, perMB);
    QFETCH(std::optional<qint64>, allowanceMB);
    QFETCH(int, told);
    // One expected warning a told line; a warning that does not come fails the test.
    for (int i = 0; i < told; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(" is ignored: ")));
    const StoredSettings s = loadFrom("[other]\r\nKor=5\r\n[mobile]\r\n" + line + "\r\n");
    QCOMPARE(s.mobile.homePerMB, perMB);
    QCOMPARE(s.mobile.allowanceMB, allowanceMB);
}

void TestSettingsFile::symbolicLink_data()
{
    QTest::addColumn<QString>("leadsTo");  // in the folder "elsewhere"
    QTest::addColumn<QByteArray>("holds"); // the file it leads to
    QTest::addColumn<bool>("written");

    const QByteArray settings = defaultFileWith("OstR=100", "OstR=42");
    // A plain settings file as the target is written through.
    QTest::newRow("a settings file") << "kalvine.ini" << settings << true;
    // A link to a link that ends at a settings file.
    QTest::newRow("a link to a settings file") << "link.ini" << settings << true;
    // A file holding only [limits] counts as a settings file.
    QTest::newRow("a settings file of the limits alone")
        << "kalvine.ini" << QByteArray("[limits]\r\nWarn=5,00\r\n") << true;
    // A file without the program's sections is left alone, as are another program's INI file, an
    // empty file, a link to nothing and a folder.
    QTest::newRow("a copy of /etc/passwd")
        << "passwd"
        << QByteArray("root:x:0:0:root:/root:/bin/bash\nuser:x:1000:1000::/home/user:/bin/sh\n")
        << false;
    QTest::newRow("another program's INI file") << "other.ini" << QByteArray("[mine]\r\nx=1\r\n")
                                                << false;
    QTest::newRow("an empty file") << "empty" << QByteArray() << false;
    QTest::newRow("nothing: a dangling link") << "missing.ini" << QByteArray() << false;
    QTest::newRow("a folder") << "folder" << QByteArray() << false;
}

// A link is written through, and stays a link, only when it leads to a
// settings file; anything else is left as it is and the write fails as an
// unwritable file does, naming where the link leads.
void TestSettingsFile::symbolicLink()
{
    QFETCH(QString, leadsTo);
    QFETCH(QByteArray, holds);
    QFETCH(bool, written);

    const QDir elsewhere(m_dir->filePath(QStringLiteral("elsewhere")));
    QVERIFY(elsewhere.mkpath(QStringLiteral("folder")));
    const QString settingsTarget = elsewhere.filePath(QStringLiteral("kalvine.ini"));
    QString target = elsewhere.filePath(leadsTo);
    // A second link leads from link.ini to the real settings file, and the checks below look at
    // that final file.
    if (leadsTo == QStringLiteral("link.ini")) {
        QVERIFY(writeBytes(settingsTarget, holds));
        QVERIFY(QFile::link(settingsTarget, target));
        target = settingsTarget;
    } else if (leadsTo != QStringLiteral("missing.ini") && leadsTo != QStringLiteral("folder")) {
        QVERIFY(writeBytes(target, holds));
    }
    // The settings path becomes a link to the chosen name in elsewhere.
    QVERIFY(QFile::link(elsewhere.filePath(leadsTo), iniPath()));
    const bool exists = QFileInfo::exists(target);
    // An existing target is named by its canonical path, through every link; a missing one by the
    // path as given.
    const QString named = exists ? QFileInfo(target).canonicalFilePath() : target;
    // A refused link is told while loading, with exactly this text.
    if (!written)
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable("Kalvine: " + iniPath() + " is a link to " + named
                                        + ", which is not a settings file: it is not written"));

    StoredSettings s;
    m_file->LoadSettings(s);
    // From here on any warning about the link fails the test, so the save below must not tell it
    // again.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("is a link")));
    // The balance comes from the target only when it holds OstR=42; every other case reads the
    // default 10000.
    QCOMPARE(s.balance, holds.contains("OstR=42") ? 4200 : 10000);
    QCOMPARE(m_file->SaveBalance(1234), written);
    // Written or not, the settings path stays a link to the same place.
    QVERIFY(QFileInfo(iniPath()).isSymLink());
    QCOMPARE(QFileInfo(iniPath()).symLinkTarget(), elsewhere.filePath(leadsTo));
    if (written) {
        // The write landed in the final file, not in place of the link.
        QVERIFY(readBytes(target).contains("[ostatok]\r\nOstR=12\r\nOstK=34\r\n"));
        QVERIFY(!m_file->takeWarning());
        QCOMPARE(m_file->refusedLink(), QString());
        return;
    }
    // A refused target is neither made nor changed, and no settings file appears inside the
    // folder.
    QCOMPARE(QFileInfo::exists(target), exists);
    if (QFileInfo(target).isFile())
        QCOMPARE(readBytes(target), holds);
    QVERIFY(!QFileInfo::exists(elsewhere.filePath(QStringLiteral("folder/kalvine.ini"))));
    QVERIFY(m_file->takeWarning());
    QCOMPARE(m_file->refusedLink(), named);
    const Settings::SaveWarning warning =
        Settings::saveWarning(SaveOutcome::NotWritten, false, iniPath(), m_file->refusedLink());
    QCOMPARE(warning.text, "The balance of the account could not be saved.\rThe file " + iniPath()
                               + " is a link to " + named
                               + ", which is not a settings file, so nothing is written there.");
}

void TestSettingsFile::unusableAmountsAreKeptAndTold_data()
{
    QTest::addColumn<QByteArray>("line"); // of the limits section, or of mobile after a "|"
    QTest::addColumn<QString>("told");    // on standard error; empty: taken

    // The three ranges the messages name: megabyte counts, prices and the threshold.
    const QString mb = QStringLiteral("it takes whole megabytes from 0 to 999999999");
    const QString price = QStringLiteral("it takes an amount from 0.00 to 999999.99");
    const QString warn = QStringLiteral("it takes an amount from -999999999.99 to 999999999.99");
    // A count beyond the range is ignored and told, one past 999999999 too, while 999999999 itself
    // is taken.
    QTest::newRow("DataWarn that wrapped in bytes")
        << QByteArray("DataWarn=123456789012345") << "[limits] DataWarn=123456789012345 is ignored: " + mb;
    QTest::newRow("DataLimit one past the most")
        << QByteArray("DataLimit=1000000000") << "[limits] DataLimit=1000000000 is ignored: " + mb;
    QTest::newRow("DataLimit at the most") << QByteArray("DataLimit=999999999") << QString();
    // Megabytes take no fraction.
    QTest::newRow("DataWarn with a fraction")
        << QByteArray("DataWarn=1,50") << "[limits] DataWarn=1,50 is ignored: " + mb;
    // The threshold runs from -999999999.99 to 999999999.99, its least end included.
    QTest::newRow("Warn once written back empty")
        << QByteArray("Warn=999999999999999,99") << "[limits] Warn=999999999999999,99 is ignored: " + warn;
    QTest::newRow("Warn at the least") << QByteArray("Warn=-999999999,99") << QString();
    // Prices run from 0.00 to 999999.99; larger, negative or word values are told.
    QTest::newRow("PerMB that cost nothing")
        << QByteArray("|PerMB=9999999999,99") << "[mobile] PerMB=9999999999,99 is ignored: " + price;
    QTest::newRow("PerMB at the most") << QByteArray("|PerMB=999999.99") << QString();
    QTest::newRow("RoamHour below zero")
        << QByteArray("|RoamHour=-1,00") << "[mobile] RoamHour=-1,00 is ignored: " + price;
    QTest::newRow("RoamMB of words") << QByteArray("|RoamMB=cheap")
                                     << "[mobile] RoamMB=cheap is ignored: " + price;
    // Thirty nines for the allowance.
    QTest::newRow("AllowanceMB huge") << QByteArray("|AllowanceMB=" + QByteArray(30, '9'))
                                      << "[mobile] AllowanceMB=" + QString(30, u'9') + " is ignored: " + mb;
}

// A text of ours that cannot be used sets nothing, is told once a run, and
// stays as the user wrote it through every save that does not set it; the
// user setting the amount replaces it.
void TestSettingsFile::unusableAmountsAreKeptAndTold()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, told);
    // A row for [mobile] starts with "|", which is cut off before the key line is written.
    const bool mobile = line.startsWith('|');
    const QByteArray keyLine = mobile ? line.mid(1) : line;
    const QByteArray section = mobile ? "[mobile]" : "[limits]";
    // The default file with one more section holding the single line.
    const QByteArray file = kDefaultFile + section + "\r\n" + keyLine + "\r\n\r\n";
    if (!told.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable("Kalvine: " + iniPath() + ": " + told));
    StoredSettings s = loadFrom(file);

    const std::optional<qint64> set[] = {s.warnBelow, s.dataWarnMB, s.dataLimitMB,
                                         s.mobile.homePerMB, s.mobile.roamingPerHour,
                                         s.mobile.roamingPerMB, s.mobile.allowanceMB};
    // Exactly when no message is expected, at least one of the seven amounts is set.
    const bool anySet = std::any_of(std::begin(set), std::end(set),
                                    [](const std::optional<qint64> &v) { return v.has_value(); });
    QCOMPARE(anySet, told.isEmpty());
    if (!told.isEmpty()) {
        // Read again this run: not told again.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        StoredSettings again;
        m_file->LoadSettings(again);
        QCOMPARE(again, s);

        // Every kind of save that does not set this amount leaves the user's line in the file.
        QVERIFY(m_file->SaveLimits(s.warnBelow, s.hangUpAtZero));
        QVERIFY(m_file->SaveDataLimits(s));
        QVERIFY(m_file->SaveMobile(s.mobile));
        QCOMPARE(m_file->SaveSettings(s), SaveOutcome::Saved);
        QVERIFY2(readBytes(iniPath()).contains("\r\n" + keyLine + "\r\n"),
                 readBytes(iniPath()).constData());
    }

    // Set by the user, the amount takes the key's place.
    s.dataWarnMB = 5;
    s.dataLimitMB = 6;
    s.warnBelow = 700;
    s.limitsStored = true;
    s.mobile = {8, 9, 10, 11, {}, {}, false};
    QVERIFY(m_file->SaveLimits(s.warnBelow, s.hangUpAtZero));
    QVERIFY(m_file->SaveDataLimits(s));
    QVERIFY(m_file->SaveMobile(s.mobile));
    const QByteArray after = readBytes(iniPath());
    // Once the user sets the amounts, the unusable line is gone.
    QVERIFY2(!after.contains(keyLine), after.constData());
    StoredSettings third;
    m_file->LoadSettings(third);
    QCOMPARE(third, s);
}

void TestSettingsFile::statisticsPlaceIsWrittenOnlyAsSet_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<StatisticsPlace>("place");
    QTest::addColumn<QByteArray>("after");

    const QByteArray other = "[other]\r\nKor=5\r\n";
    // The rectangle, and the name of the page shown.
    const StatisticsPlace full{QRect(1500, -300, 15000, 10500), QStringLiteral("PageMobile")};
    QTest::newRow("nothing set adds nothing") << other << StatisticsPlace() << other + "\r\n";
    // Each key is written as a plain number, in the order left, top, width, height, then the page.
    QTest::newRow("every key") << other << full
                               << other + "\r\n[statistics]\r\nLeft=1500\r\nTop=-300\r\n"
                                          "Width=15000\r\nHeight=10500\r\nPage=PageMobile\r\n\r\n";
    // A page alone writes only Page.
    QTest::newRow("only the page")
        << other << StatisticsPlace{std::nullopt, QStringLiteral("PageConnections")}
        << other + "\r\n[statistics]\r\nPage=PageConnections\r\n\r\n";
    // An empty place takes the section out.
    QTest::newRow("all taken out again: the section goes")
        << other + "[statistics]\r\nLeft=0\r\nTop=0\r\nWidth=9600\r\nHeight=7200\r\n"
        << StatisticsPlace() << other + "\r\n";
}

void TestSettingsFile::statisticsPlaceIsWrittenOnlyAsSet()
{
    QFETCH(QByteArray, before);
    QFETCH(StatisticsPlace, place);
    QFETCH(QByteArray, after);

    loadFrom(before);
    QVERIFY(m_file->SaveStatisticsPlace(place));
    QCOMPARE(readBytes(iniPath()), after);
    StoredSettings again;
    m_file->LoadSettings(again);
    QCOMPARE(again.statistics, place);
    // A full save leaves the section as it is.
    again.tariffs = {{QStringLiteral("00:00 - 24:00   001,00"), true}};
    QCOMPARE(m_file->SaveSettings(again), Settings::SaveOutcome::Saved);
    StoredSettings third;
    m_file->LoadSettings(third);
    QCOMPARE(third.statistics, place);
}

void TestSettingsFile::statisticsPlaceValues_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<std::optional<QRect>>("geometry");
    using O = std::optional<QRect>;
    // All four numbers are needed; left and top may be negative.
    QTest::newRow("all four") << QByteArray("Left=-15\r\nTop=30\r\nWidth=9600\r\nHeight=7200")
                              << O(QRect(-15, 30, 9600, 7200));
    // Blanks around the numbers are cut.
    QTest::newRow("blanks around") << QByteArray("Left= 1 \r\nTop=2\r\nWidth= 3\r\nHeight=4 ")
                                   << O(QRect(1, 2, 3, 4));
    // With a key missing or no number, there is no geometry at all.
    QTest::newRow("one missing is none")
        << QByteArray("Left=0\r\nTop=0\r\nWidth=9600") << O();
    QTest::newRow("words are none")
        << QByteArray("Left=left\r\nTop=0\r\nWidth=9600\r\nHeight=7200") << O();
    // Width and height must be above zero.
    QTest::newRow("no size is none")
        << QByteArray("Left=0\r\nTop=0\r\nWidth=0\r\nHeight=7200") << O();
    QTest::newRow("a negative size is none")
        << QByteArray("Left=0\r\nTop=0\r\nWidth=9600\r\nHeight=-7200") << O();
}

void TestSettingsFile::statisticsPlaceValues()
{
    QFETCH(QByteArray, lines);
    QFETCH(std::optional<QRect>, geometry);
    const StoredSettings s = loadFrom("[other]\r\nKor=5\r\n[statistics]\r\n" + lines + "\r\n");
    QCOMPARE(s.statistics.geometry, geometry);
}

void TestSettingsFile::ussdCodes_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("code");
    // A code of digits with * and # is taken as it stands.
    QTest::newRow("a balance code") << QByteArray("Ussd=*100#") << QStringLiteral("*100#");
    // Blanks around the code are cut.
    QTest::newRow("blanks around") << QByteArray("Ussd=  *102*1# ") << QStringLiteral("*102*1#");
    // A leading + is allowed.
    QTest::newRow("an international prefix") << QByteArray("Ussd=+#100#") << QStringLiteral("+#100#");
    // Anything after the code, such as a quote and a command, makes the whole value no code, so
    // nothing is taken.
    QTest::newRow("a command after it is no code") << QByteArray("Ussd=*100#\";AT+CFUN=0")
                                                    << QString();
    QTest::newRow("letters are no code") << QByteArray("Ussd=balance") << QString();
    // A code of 34 characters is too long.
    QTest::newRow("longer than any operator's") << QByteArray("Ussd=*" + QByteArray(32, '1') + "#")
                                                << QString();
    QTest::newRow("empty") << QByteArray("Ussd=") << QString();
}

// The code goes to the modem as it stands: only what an operator's code
// holds is taken from the file.
void TestSettingsFile::ussdCodes()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, code);
    const StoredSettings s = loadFrom("[other]\r\nKor=5\r\n[mobile]\r\n" + line + "\r\n");
    QCOMPARE(s.mobile.ussdCode, code);
    // No row has UssdAfter, so it stays off.
    QVERIFY(!s.mobile.ussdAfterConnection);
}

QTEST_MAIN(TestSettingsFile)
#include "TestSettingsFile.moc"
