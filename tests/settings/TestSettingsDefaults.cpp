#include "settings/SettingsDefaults.h"
#include "settings/clsINI.h"
#include "../support/FileAccessGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The 24 lines of the default file.
const QByteArray kDefaultFile = "[ostatok]\r\n"
                                "OstR=100\r\n"
                                "OstK=0\r\n"
                                "\r\n"
                                "[show]\r\n"
                                "Time=1\r\n"
                                "Money=1\r\n"
                                "Ostat=1\r\n"
                                "Tsys=1\r\n"
                                "\r\n"
                                "[other]\r\n"
                                "Kor=5\r\n"
                                "Left=6030\r\n"
                                "Top=-30\r\n"
                                "Language=1\r\n"
                                "Alt=1\r\n"
                                "\r\n"
                                "[tarif]\r\n"
                                "20:00 - 08:00   016,70=1\r\n"
                                "08:00 - 20:00   020,03=0\r\n"
                                "\r\n"
                                "[files]\r\n"
                                "/usr/bin/x-www-browser=0\r\n"
                                "\r\n";

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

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

    QTest::newRow("no file") << false << QByteArray() << written << kDefaultFile;
    QTest::newRow("empty file") << true << QByteArray() << written << kDefaultFile;
    QTest::newRow("only a comment")
        << true << QByteArray("; my settings\r\n") << written << kDefaultFile;
    QTest::newRow("keys without a section")
        << true << QByteArray("OstR=5\r\nKor=9\r\n") << written << kDefaultFile;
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
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("readonly")),
                                  QFile::ReadOwner | QFile::ExeOwner));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));

    {
        FileAccessGuard guard;
        QVERIFY(guard.active());
        clsINI ini;
        ini.FileName(dir.filePath(place));
        QCOMPARE(Settings::ensureDefaults(ini), Settings::DefaultsResult::WriteFailed);
        QCOMPARE(ini.Value(QStringLiteral("other"), QStringLiteral("Kor")), QStringLiteral("5"));
    }
    QVERIFY(QFile::setPermissions(unreadable, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(readBytes(unreadable), kept);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("readonly/kalvine.ini"))));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());
}

QTEST_GUILESS_MAIN(TestSettingsDefaults)
#include "TestSettingsDefaults.moc"
