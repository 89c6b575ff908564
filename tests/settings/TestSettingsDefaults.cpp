/*
 * Checks the settings defaults against the exact bytes of kDefaultFile. Settings::writeDefaults
 * fills a clsINI whose UpdateFile puts the result on disk. Settings::ensureDefaults writes the
 * defaults only when the file holds no section line, and answers Written, Present or WriteFailed.
 * When the path is an unreadable file, lies in a read-only folder or is itself a folder, the
 * answer is WriteFailed, the defaults still answer from memory, and nothing on disk changes.
 */
#include "../support/TestFiles.h"
#include "settings/SettingsDefaults.h"
#include "settings/clsINI.h"
#include "../support/FileAccessGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

} // namespace

class TestSettingsDefaults : public QObject
{
    Q_OBJECT

private slots:
    void defaultFile();
    void ensureDefaults_data();
    void ensureDefaults();
    void unreadableFileIsNotWrittenOver_data();
    void unreadableFileIsNotWrittenOver();
};

void TestSettingsDefaults::defaultFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    clsINI ini;
    ini.FileName(dir.filePath(QStringLiteral("kalvine.ini")));
    Settings::writeDefaults(ini);
    QVERIFY(ini.UpdateFile());
    QCOMPARE(readBytes(ini.FileName()), kDefaultFile);
}

void TestSettingsDefaults::ensureDefaults_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("after");

    const int present = int(Settings::DefaultsResult::Present);
    const int written = int(Settings::DefaultsResult::Written);
    const QByteArray oneSection = "[ostatok]\r\nOstR=42\r\n";

    // A file lacks defaults when no section line appears in it: a missing file, an empty one, a
    // lone comment, or keys above any section all end as the whole default file.
    QTest::newRow("no file") << false << QByteArray() << written << kDefaultFile;
    QTest::newRow("empty file") << true << QByteArray() << written << kDefaultFile;
    QTest::newRow("only a comment")
        << true << QByteArray("; my settings\r\n") << written << kDefaultFile;
    QTest::newRow("keys without a section")
        << true << QByteArray("OstR=5\r\nKor=9\r\n") << written << kDefaultFile;
    // One section line of any name, even with no keys under it, makes the file Present and leaves
    // its bytes alone.
    QTest::newRow("one section gets no defaults") << true << oneSection << present << oneSection;
    QTest::newRow("a section of any name")
        << true << QByteArray("[mine]\n") << present << QByteArray("[mine]\n");
}

void TestSettingsDefaults::ensureDefaults()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(int, result);
    QFETCH(QByteArray, after);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("kalvine.ini"));
    // Without this the path does not exist; with an empty before it is a zero-byte file, which is
    // all that tells the first two rows apart.
    if (exists)
        QVERIFY(writeBytes(path, before));

    clsINI ini;
    ini.FileName(path);
    QCOMPARE(int(Settings::ensureDefaults(ini)), result);
    QCOMPARE(readBytes(path), after);
}

void TestSettingsDefaults::unreadableFileIsNotWrittenOver_data()
{
    QTest::addColumn<QString>("place");
    QTest::newRow("unreadable file") << QStringLiteral("kalvine.ini");
    QTest::newRow("read-only folder") << QStringLiteral("readonly/kalvine.ini");
    QTest::newRow("a folder in the file's place") << QStringLiteral("folder");
}

// The defaults serve this run, but the file keeps what it holds.
void TestSettingsDefaults::unreadableFileIsNotWrittenOver()
{
    QFETCH(QString, place);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray kept = "[ostatok]\r\nOstR=-0\r\nOstK=30\r\n";
    const QString unreadable = dir.filePath(QStringLiteral("kalvine.ini"));
    QVERIFY(writeBytes(unreadable, kept));
    QVERIFY(QFile::setPermissions(unreadable, QFileDevice::Permissions()));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("readonly")));
    // Read and execute without write, so no file can be made inside.
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("readonly")),
                                  QFile::ReadOwner | QFile::ExeOwner));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));

    {
        FileAccessGuard guard;
        QVERIFY(guard.active());
        clsINI ini;
        ini.FileName(dir.filePath(place));
        QCOMPARE(Settings::ensureDefaults(ini), Settings::DefaultsResult::WriteFailed);
        // Kor reads 5 from the defaults held in memory, although the write failed.
        QCOMPARE(ini.Value(QStringLiteral("other"), QStringLiteral("Kor")), QStringLiteral("5"));
    }
    // Read and write come back so the kept bytes can be compared and the temporary folder removed.
    QVERIFY(QFile::setPermissions(unreadable, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(readBytes(unreadable), kept);
    // Whatever the row, all three places are checked: the unreadable file keeps its bytes, no file
    // appears in the read-only folder, and the folder stays a folder.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("readonly/kalvine.ini"))));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());
}

QTEST_GUILESS_MAIN(TestSettingsDefaults)
#include "TestSettingsDefaults.moc"
