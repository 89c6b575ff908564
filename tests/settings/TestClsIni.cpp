/*
 * Tests clsINI on fixture files and small byte strings: reading, lookups, edits and writing back
 * with UpdateFile. run turns a step string such as "Value|a|x" into one call and returns the
 * result as text, so the data rows read as short scripts. Edited copies live in one temporary
 * folder kept by the test object, while lookups read the fixtures in place. The last tests pin
 * down the failure rules in the cases shown: a missing file gives an empty document, an unreadable
 * file is not written over, and a failed write leaves the old bytes with no extra file beside
 * them.
 */
#include "../support/TestFiles.h"
#include "settings/clsINI.h"
#include "../support/FileAccessGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Printed in place of clsINI::NotFound(), so rows can expect that result by name.
const QString kNul = QStringLiteral("<NUL>");

QString shown(const QString &text)
{
    // Anything equal to NotFound() is shown as the marker, and any other text passes through
    // unchanged.
    return text == clsINI::NotFound() ? kNul : text;
}

QString fixture(const QString &name)
{
    // The data-folder macro must expand to a string literal, because it is joined to the next
    // literal at compile time.
    return QStringLiteral(KALVINE_TEST_DATA "/ini/") + name;
}

// Runs one "Operation|arg|arg..." step on the document and says what it returned.
QString run(clsINI &ini, const QString &step)
{
    // Split on |, so an argument cannot itself contain a pipe. value(i) gives an empty string for
    // a missing part.
    const QStringList a = step.split(u'|');
    const QString &op = a.at(0);
    auto arg = [&a](int i) { return a.value(i); };
    auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    // Four parts is the write form of Value; "Value|b|k|" writes an empty value, while three parts
    // reads a value.
    if (op == QLatin1String("Value") && a.size() == 4) {
        ini.Value(arg(1), arg(2), arg(3));
        return QString();
    }
    if (op == QLatin1String("Value"))
        return shown(ini.Value(arg(1), arg(2)));
    if (op == QLatin1String("ValuesCount"))
        return QString::number(ini.ValuesCount(arg(1)));
    if (op == QLatin1String("ValueName"))
        return shown(ini.ValueName(arg(1), arg(2).toInt()));
    if (op == QLatin1String("SectionName"))
        return shown(ini.SectionName(arg(1).toInt()));
    if (op == QLatin1String("SectionsCount"))
        return QString::number(ini.SectionsCount());
    if (op == QLatin1String("SectionExists"))
        return flag(ini.SectionExists(arg(1)));
    if (op == QLatin1String("ValueExists"))
        return flag(ini.ValueExists(arg(1), arg(2)));
    if (op == QLatin1String("AddValue"))
        return flag(ini.AddValue(arg(1), arg(2), arg(3)));
    if (op == QLatin1String("AddSection"))
        return flag(ini.AddSection(arg(1)));
    if (op == QLatin1String("RemoveValue"))
        return flag(ini.RemoveValue(arg(1), arg(2)));
    if (op == QLatin1String("RemoveSection"))
        return flag(ini.RemoveSection(arg(1)));
    // qFatal ends the whole test run, so a typo in a row cannot pass silently.
    qFatal("unknown step %s", qPrintable(step));
}

} // namespace

class TestClsIni : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so a temporary folder that could not be
    // made fails each test at once.
    void init() { QVERIFY(m_dir.isValid()); }

    void readsAndWritesBack_data();
    void readsAndWritesBack();
    void lookups_data();
    void lookups();
    void edits_data();
    void edits();
    void missingFileGivesEmptyDocumentThatRemembersName();
    void emptyFileNameIsNotWritten();
    void unreadableFileIsNeverOverwritten();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void diskFullMidwayKeepsOldFile();

private:
    // Copies a fixture into the temporary folder under the same name, first removing a copy left
    // by an earlier row or test.
    QString copyOf(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QFile::remove(path);
        // An empty name makes the caller's UpdateFile() fail visibly.
        return writeBytes(path, readBytes(fixture(name))) ? path : QString();
    }

    // One folder for the whole test object, shared by every test function, which is why tests
    // remove files before reusing a name.
    QTemporaryDir m_dir;
};

void TestClsIni::readsAndWritesBack_data()
{
    QTest::addColumn<QString>("name");
    // Each name X reads X.ini, and X.expected holds the exact bytes that UpdateFile must produce
    // with no edits.
    for (const char *name : {"lines", "duplicates", "no-final-eol", "lf", "cr", "comments", "cyrillic"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestClsIni::readsAndWritesBack()
{
    QFETCH(QString, name);
    const QString path = copyOf(name + QLatin1String(".ini"));
    clsINI ini;
    ini.FileName(path);
    QVERIFY(ini.UpdateFile());
    QCOMPARE(readBytes(path), readBytes(fixture(name + QLatin1String(".expected"))));
}

void TestClsIni::lookups_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("expected");

    auto row = [](const char *file, const char *step, const QString &expected) {
        // The row name joins the file and the step, so a failure names both.
        QTest::newRow(qPrintable(QString::fromLatin1(file) + QLatin1String(": ") + QString::fromUtf8(step)))
            << QString::fromLatin1(file) << QString::fromUtf8(step) << expected;
    };
    // Two sections, other and " other ", are both counted: section names keep their blanks, while
    // name lookups ignore case.
    row("lines", "SectionsCount", "2");
    row("lines", "SectionName|1", "other");
    row("lines", "SectionName|2", " other ");
    // Index 0 and an index past the count both give NotFound.
    row("lines", "SectionName|0", kNul);
    row("lines", "SectionName|3", kNul);
    row("lines", "ValuesCount|other", "1");
    row("lines", "ValuesCount|OTHER", "1");
    // Blanks are part of the name, so " other " is a different section from other.
    row("lines", "ValuesCount| other ", "7");
    // A missing section gives -1, while an existing empty one gives 0, as the duplicates row for b
    // shows.
    row("lines", "ValuesCount|abc", "-1");
    row("lines", "Value|other|b", kNul);
    row("lines", "Value| other |b", "2");
    // The value is everything after the first =, so k=v=w reads as v=w.
    row("lines", "Value| other |k", "v=w");
    // "k " with a trailing blank is a separate key, and its value keeps its leading blank.
    row("lines", "Value| other |k ", " v");
    row("lines", "ValueName| other |6", "k");
    // Backslashes in a value are kept as written.
    row("lines", "Value| other |prog", "C:\\Games");
    row("lines", "ValueName| other |0", kNul);
    // " other " holds 7 values, so index 8 is past the end.
    row("lines", "ValueName| other |8", kNul);
    row("lines", "ValueName|nowhere|1", kNul);
    row("lines", "ValueExists|OTHER|A", "true");
    row("lines", "ValueExists|other|b", "false");
    row("lines", "SectionExists|abc", "false");
    // Sections whose names match apart from case are kept separately. Lookups reach the first, and
    // SectionName still shows the third as A.
    row("duplicates", "SectionsCount", "3");
    row("duplicates", "SectionName|3", "A");
    row("duplicates", "Value|A|x", "1");
    row("duplicates", "ValuesCount|A", "2");
    row("duplicates", "ValueName|a|2", "x");
    row("duplicates", "ValuesCount|b", "0");
    // The comments fixture gives no sections, so comment lines are not counted.
    row("comments", "SectionsCount", "0");
    row("cyrillic", "Value|настройки|КЛЮЧ", "Значение");
    // Case is ignored in Cyrillic too, but the tab and trailing blank in the key are significant,
    // so "таб " is not found.
    row("cyrillic", "Value|НАСТРОЙКИ|\tТАБ ", " x");
    row("cyrillic", "Value|настройки|таб ", kNul);
    // A last line without a newline is still read.
    row("no-final-eol", "Value|s|k", "v");
    // A lone CR also ends a line.
    row("cr", "Value|t|m", "n");
}

void TestClsIni::lookups()
{
    QFETCH(QString, file);
    QFETCH(QString, step);
    QFETCH(QString, expected);
    clsINI ini;
    ini.FileName(fixture(file + QLatin1String(".ini")));
    QCOMPARE(run(ini, step), expected);
}

void TestClsIni::edits_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("results");
    QTest::addColumn<QByteArray>("after");

    // In every after value, each section is written with CR LF and followed by one blank line.
    const QByteArray four = "[a]\r\nw=1\r\nx=2\r\ny=3\r\nz=4\r\n";
    // AddValue finds the key regardless of case, returns false and leaves the value as it was.
    QTest::newRow("AddValue on an existing key keeps the old value")
        << four << QStringList{"AddValue|A|X|9", "Value|a|x"} << QStringList{"false", "2"}
        << QByteArray("[a]\r\nw=1\r\nx=2\r\ny=3\r\nz=4\r\n\r\n");
    // The write form replaces the value in place, keeping the stored key's case and position:
    // index 2 is still x.
    QTest::newRow("Value write replaces an existing key")
        << four << QStringList{"Value|a|X|9", "ValueName|a|2"} << QStringList{"", "x"}
        << QByteArray("[a]\r\nw=1\r\nx=9\r\ny=3\r\nz=4\r\n\r\n");
    // A new key goes at the end of its section, spelled as given, so the count rises from 4 to 5.
    QTest::newRow("Value write appends a key with its own case")
        << four << QStringList{"Value|A|New|5", "ValuesCount|a"} << QStringList{"", "5"}
        << QByteArray("[a]\r\nw=1\r\nx=2\r\ny=3\r\nz=4\r\nNew=5\r\n\r\n");
    QTest::newRow("Value write to a missing section appends it")
        << four << QStringList{"Value|b|k|"} << QStringList{""}
        << QByteArray("[a]\r\nw=1\r\nx=2\r\ny=3\r\nz=4\r\n\r\n[b]\r\nk=\r\n\r\n");
    // AddValue creates a missing section at the end and returns true.
    QTest::newRow("AddValue on a missing section creates it")
        << four << QStringList{"AddValue|b|k|1", "SectionsCount"} << QStringList{"true", "2"}
        << QByteArray("[a]\r\nw=1\r\nx=2\r\ny=3\r\nz=4\r\n\r\n[b]\r\nk=1\r\n\r\n");
    // After a removal, later keys move up: index 2 becomes y and the count drops to 3. A second
    // removal of x returns false.
    QTest::newRow("removing the second of four lines")
        << four << QStringList{"RemoveValue|a|x", "ValueName|a|2", "ValuesCount|a", "RemoveValue|a|x"}
        << QStringList{"true", "y", "3", "false"}
        << QByteArray("[a]\r\nw=1\r\ny=3\r\nz=4\r\n\r\n");
    // RemoveSection ignores case, and AddSection appends, so t becomes section 2, after u, with no
    // values.
    QTest::newRow("RemoveSection then AddSection leaves it empty at the end")
        << QByteArray("[t]\r\nk=1\r\n[u]\r\n")
        << QStringList{"RemoveSection|T", "AddSection|t", "SectionName|2", "ValuesCount|t"}
        << QStringList{"true", "true", "t", "0"} << QByteArray("[u]\r\n\r\n[t]\r\n\r\n");
    // Both calls fail, yet writing still puts the file into the written form, which adds the
    // trailing blank line.
    QTest::newRow("AddSection of an existing name")
        << four << QStringList{"AddSection|A", "RemoveSection|b"} << QStringList{"false", "false"}
        << QByteArray("[a]\r\nw=1\r\nx=2\r\ny=3\r\nz=4\r\n\r\n");
    // Only the first of two same-named sections is removed, after which lookups reach the second.
    QTest::newRow("removal reaches only the first duplicate")
        << QByteArray("[a]\r\nx=1\r\n[a]\r\nx=2\r\n")
        << QStringList{"RemoveSection|a", "Value|a|x"} << QStringList{"true", "2"}
        << QByteArray("[a]\r\nx=2\r\n\r\n");
    // Empty bytes give zero sections, and the first write creates the section.
    QTest::newRow("empty document gets its first section")
        << QByteArray() << QStringList{"SectionsCount", "Value|s|k|v"} << QStringList{"0", ""}
        << QByteArray("[s]\r\nk=v\r\n\r\n");
}

void TestClsIni::edits()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, results);
    QFETCH(QByteArray, after);

    // The same name serves every row, so the previous row's file is removed first.
    const QString path = m_dir.filePath(QStringLiteral("edit.ini"));
    QFile::remove(path);
    QVERIFY(writeBytes(path, before));
    clsINI ini;
    ini.FileName(path);
    QStringList got;
    for (const QString &step : steps)
        got << run(ini, step);
    QCOMPARE(got, results);
    // The file is written once, after all steps, so after shows their combined effect.
    QVERIFY(ini.UpdateFile());
    QCOMPARE(readBytes(path), after);
}

void TestClsIni::missingFileGivesEmptyDocumentThatRemembersName()
{
    const QString path = m_dir.filePath(QStringLiteral("new.ini"));
    clsINI ini;
    // Naming a file that does not exist gives an empty document and creates nothing yet.
    ini.FileName(path);
    QCOMPARE(ini.FileName(), path);
    QCOMPARE(ini.SectionsCount(), 0);
    QVERIFY(!QFile::exists(path));
    ini.Value(QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("1"));
    ini.AddSection(QStringLiteral("b"));
    QVERIFY(ini.UpdateFile());
    QCOMPARE(readBytes(path), QByteArray("[a]\r\nx=1\r\n\r\n[b]\r\n\r\n"));

    // Naming the file again reads it back from disk and finds both sections.
    ini.FileName(path);
    QCOMPARE(ini.SectionsCount(), 2);
}

void TestClsIni::emptyFileNameIsNotWritten()
{
    clsINI ini;
    QCOMPARE(ini.FileName(), QString());
    ini.Value(QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("1"));
    // A document that was never given a file name refuses to write.
    QVERIFY(!ini.UpdateFile());
}

void TestClsIni::unreadableFileIsNeverOverwritten()
{
    const QString path = m_dir.filePath(QStringLiteral("locked.ini"));
    const QByteArray balance = "[ostatok]\r\nOstR=4321\r\n";
    QVERIFY(writeBytes(path, balance));
    // Write-only for the owner, so the read fails.
    QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    {
        FileAccessGuard asUser;
        QVERIFY2(asUser.active(), "cannot lower file permissions for the test");
        clsINI ini;
        ini.FileName(path);
        // The document must report the failed read and hold nothing. After the edit, UpdateFile
        // must still refuse, so the unread contents are not replaced by a one-key file.
        QVERIFY(ini.ReadFailed());
        QCOMPARE(ini.SectionsCount(), 0);
        ini.Value(QStringLiteral("ostatok"), QStringLiteral("OstR"), QStringLiteral("100"));
        QVERIFY(!ini.UpdateFile());
    }
    // Read permission is restored only to check that the bytes are unchanged.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(readBytes(path), balance);
}

void TestClsIni::failedWriteKeepsOldFile_data()
{
    // The two ways of making the write fail.
    QTest::addColumn<bool>("folderIsAFile");
    QTest::newRow("read-only folder") << false;
    QTest::newRow("folder is a regular file") << true;
}

void TestClsIni::failedWriteKeepsOldFile()
{
    QFETCH(bool, folderIsAFile);
    const QString folder = m_dir.filePath(QStringLiteral("ro"));
    QVERIFY(QDir().mkpath(folder));
    const QString oldFile = folder + QLatin1String("/kalvine.ini");
    const QByteArray old = "[ostatok]\r\nOstR=77\r\n";
    QVERIFY(writeBytes(oldFile, old));

    clsINI ini;
    ini.FileName(oldFile);
    ini.Value(QStringLiteral("ostatok"), QStringLiteral("OstR"), QStringLiteral("1"));
    if (folderIsAFile) {
        // The document now points below a regular file: nothing can be made there.
        ini.FileName(oldFile + QLatin1String("/kalvine.ini"));
        ini.Value(QStringLiteral("ostatok"), QStringLiteral("OstR"), QStringLiteral("1"));
        QVERIFY(!ini.UpdateFile());
    } else {
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        FileAccessGuard asUser;
        QVERIFY2(asUser.active(), "cannot lower file permissions for the test");
        QVERIFY(!ini.UpdateFile());
    }
    // Restores write access before reading and listing, which also lets QTemporaryDir clean up the
    // folder.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                              | QFileDevice::ExeOwner));
    QCOMPARE(readBytes(oldFile), old);
    // No other file may be left beside the old one, hidden files included.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"kalvine.ini"});
}

void TestClsIni::diskFullMidwayKeepsOldFile()
{
    const QString path = m_dir.filePath(QStringLiteral("full.ini"));
    const QByteArray old = "[ostatok]\r\nOstR=55\r\n";
    QVERIFY(writeBytes(path, old));

    clsINI ini;
    ini.FileName(path);
    // Each line such as k199=xxx… is about 47 bytes, so roughly 9,400 bytes in total, far past the
    // 1,024-byte limit set below.
    for (int i = 0; i < 200; ++i)
        ini.Value(QStringLiteral("big"), QStringLiteral("k%1").arg(i), QString(40, u'x'));

    // A file-size limit makes the write fail partway, as a full disk would.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. Ignoring it
    // makes the write return an error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    // Only the soft limit is lowered, so the saved limit can be put back.
    tight.rlim_cur = 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const bool written = ini.UpdateFile();
    // The limit and handler are restored before any check, so a failing QVERIFY cannot leave them
    // in force for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!written);
    QCOMPARE(readBytes(path), old);
    // The pattern matches every name that starts with full.ini, so a partly written extra file
    // would show up here.
    QCOMPARE(QDir(m_dir.path()).entryList({"full.ini*"}, QDir::Files | QDir::Hidden),
             QStringList{"full.ini"});
}

// Supplies main with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestClsIni)
#include "TestClsIni.moc"
