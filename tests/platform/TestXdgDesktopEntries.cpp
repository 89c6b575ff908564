// Desktop entries found as menus find them, in a temporary tree of the
// three kinds of applications folders: the user's, then the system's in
// their order; the name in each language, the subfolder rule, ids that try
// to leave the folders, and what a file holds that is no name of ours.
#include "platform/XdgDesktopEntries.h"
#include "../support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Registers std::optional<DesktopEntry> with Qt's meta-type system. This lets it be a data column
// that QFETCH reads and QCOMPARE checks, and the toString overload below prints it when a
// comparison fails.
Q_DECLARE_METATYPE(std::optional<DesktopEntry>)

namespace {

// The folders of the tree, by the names the rows use.
const QStringList kFolders{QStringLiteral("home"), QStringLiteral("local"),
                           QStringLiteral("usr")};

// Builds the expected result of a lookup that finds something. The icon defaults to a null
// QString, so rows whose file has no Icon key expect an empty icon.
std::optional<DesktopEntry> entry(const QString &name, const QString &icon = QString())
{
    return DesktopEntry{name, icon};
}

// Sample entry shared by two lookup rows and by eachIdIsReadOnce. It has a plain Name, a Name[ru]
// and an Icon, so one id gives a different name for each language flag.
const QByteArray kFirefox = "[Desktop Entry]\n"
                            "Type=Application\n"
                            "Name=Firefox ESR\n"
                            "Name[ru]=Firefox ESR по-русски\n"
                            "Icon=firefox-esr\n";

} // namespace

// QCOMPARE uses this to print both sides when they differ: a found entry prints as its quoted name
// and icon, and an empty optional prints as the word nothing. The text is copied with qstrdup
// because the caller takes ownership of it.
char *toString(const std::optional<DesktopEntry> &entry)
{
    // qPrintable's pointer lives only until the end of the full expression, so qstrdup copies the
    // text before the temporary QString is destroyed.
    return qstrdup(entry ? qPrintable(QStringLiteral("{\"%1\", \"%2\"}").arg(entry->name, entry->icon))
                         : "nothing");
}

class TestXdgDesktopEntries : public QObject
{
    Q_OBJECT

private slots:
    void find_data();
    void find();
    void eachIdIsReadOnce();
    void applicationFolders_data();
    void applicationFolders();
};

// Each row lays out files in a fresh tree and then looks up one id. files is a flat list of pairs:
// place first, then text. A row with two files joins two such lists with +.
void TestXdgDesktopEntries::find_data()
{
    // Each file: "<folder>:<path below it>", then its text.
    QTest::addColumn<QStringList>("files");
    // The id is a file name without .desktop, and a dash may stand for a subfolder.
    QTest::addColumn<QString>("id");
    // true asks for the Russian name. As the rows show, false takes a Name[en] over Name but
    // ignores Name[en_GB].
    QTest::addColumn<bool>("russian");
    // An empty optional means find must report that there is no entry.
    QTest::addColumn<std::optional<DesktopEntry>>("expected");

    const auto one = [](const QString &where, const QByteArray &text) {
        return QStringList{where, QString::fromUtf8(text)};
    };
    // With the flag false, the plain Name is returned even though a Name[ru] exists.
    QTest::newRow("in the user's folder")
        << one("home:firefox-esr.desktop", kFirefox) << "firefox-esr" << false
        << entry("Firefox ESR", "firefox-esr");
    // usr is the last folder in kFolders, so this shows that the last folder is searched too.
    QTest::newRow("in the last system folder")
        << one("usr:firefox-esr.desktop", kFirefox) << "firefox-esr" << true
        << entry("Firefox ESR по-русски", "firefox-esr");
    // home comes first in kFolders, so its file shadows the same id in usr.
    QTest::newRow("the user's wins")
        << (one("usr:org.gnome.Terminal.desktop", "[Desktop Entry]\nName=System\n")
            + one("home:org.gnome.Terminal.desktop", "[Desktop Entry]\nName=Mine\n"))
        << "org.gnome.Terminal" << false << entry("Mine");
    // local comes before usr, so among the system folders their order decides.
    QTest::newRow("the first system folder wins")
        << (one("usr:vlc.desktop", "[Desktop Entry]\nName=Second\n")
            + one("local:vlc.desktop", "[Desktop Entry]\nName=First\n"))
        << "vlc" << false << entry("First");
    // Another file exists so there is something to skip; an id with no file gives nothing rather
    // than a near match.
    QTest::newRow("no such entry")
        << one("usr:vlc.desktop", "[Desktop Entry]\nName=VLC\n") << "mpv" << false
        << std::optional<DesktopEntry>();

    // One file with a plain name, a German name, a Russian name, a Russian-for-Russia name and an
    // English-for-Britain name, shared by the next two rows.
    const QByteArray names = "[Desktop Entry]\n"
                             "Name=Files\n"
                             "Name[de]=Dateien\n"
                             "Name[ru]=Файлы\n"
                             "Name[ru_RU]=Файлы (Россия)\n"
                             "Name[en_GB]=Files (GB)\n";
    // Name[ru_RU] is taken over Name[ru], so the fuller language-and-country key is tried first.
    QTest::newRow("Russian: the country's name first")
        << one("usr:org.gnome.Nautilus.desktop", names) << "org.gnome.Nautilus" << true
        << entry("Файлы (Россия)");
    // Name[en_GB] is skipped and Name is used: a name tied to a country is taken only when that
    // country matches.
    QTest::newRow("English: the plain name, not another country's")
        << one("usr:org.gnome.Nautilus.desktop", names) << "org.gnome.Nautilus" << false
        << entry("Files");
    QTest::newRow("Russian: the language's name")
        << one("usr:a.desktop", "[Desktop Entry]\nName=Disks\nName[ru]=Диски\n") << "a" << true
        << entry("Диски");
    // A name in another language (uk) is skipped, and the plain Name is the fallback.
    QTest::newRow("Russian: no Russian name falls back to Name")
        << one("usr:a.desktop", "[Desktop Entry]\nName=Disks\nName[uk]=Диски\n") << "a" << true
        << entry("Disks");
    QTest::newRow("English: an English name before the plain one")
        << one("usr:a.desktop", "[Desktop Entry]\nName=Plain\nName[en]=English\n") << "a" << false
        << entry("English");
    // Name[ru_RU.UTF-8] is matched as a Russian name; the encoding suffix does not make it a
    // different locale.
    QTest::newRow("an encoding in the locale is no other locale")
        << one("usr:a.desktop", "[Desktop Entry]\nName=Disks\nName[ru_RU.UTF-8]=Диски\n") << "a"
        << true << entry("Диски");
    // A file that has the group but no Name is still a result, with an empty name and its icon.
    // Compare the file without the group below, which gives no result at all.
    QTest::newRow("no name: found, named by nothing")
        << one("usr:a.desktop", "[Desktop Entry]\nIcon=/opt/a/icon.png\n") << "a" << true
        << entry(QString(), "/opt/a/icon.png");

    QTest::newRow("escapes, blanks round the sign, comments, CR LF")
        << one("usr:a.desktop", "# made by hand\r\n[Desktop Entry]\r\n  # more\r\n"
                                "Name = Tab\\tA\\sB\\\\C\\;D \r\nIcon= a-icon\r\n")
        << "a" << false << entry("Tab\tA B\\C\\;D", "a-icon");
    // Keys above the first group header belong to no group, so Name=Stray is not the entry's name.
    QTest::newRow("keys before the group are not its")
        << one("usr:a.desktop", "Name=Stray\n[Desktop Entry]\nIcon=a\n") << "a" << false
        << entry(QString(), "a");
    // A later [Desktop Action ...] header ends the entry group, so that group's Name is not read.
    QTest::newRow("an action's name is not the application's")
        << one("usr:a.desktop", "[Desktop Entry]\nIcon=a\n[Desktop Action new]\nName=New window\n")
        << "a" << false << entry(QString(), "a");
    // When a key is repeated, its first occurrence counts, for Name and for Icon alike.
    QTest::newRow("a key given twice: the first")
        << one("usr:a.desktop", "[Desktop Entry]\nName=One\nName=Two\nIcon=x\nIcon=y\n") << "a"
        << false << entry("One", "x");
    // A file without a [Desktop Entry] group gives no result at all.
    QTest::newRow("a file without the group is no entry")
        << one("usr:a.desktop", "[Something Else]\nName=A\n") << "a" << false
        << std::optional<DesktopEntry>();
    // Hidden and NoDisplay do not stop find from returning the entry.
    QTest::newRow("hidden and not shown in menus: still named")
        << one("usr:a.desktop", "[Desktop Entry]\nName=Daemon\nHidden=true\nNoDisplay=true\n")
        << "a" << false << entry("Daemon");

    // A file in a subfolder below applications answers to its path with dashes:
    // kde4/konsole.desktop is found as kde4-konsole.
    QTest::newRow("a dash for a subfolder")
        << one("usr:kde4/konsole.desktop", "[Desktop Entry]\nName=Konsole\n") << "kde4-konsole"
        << false << entry("Konsole");
    // Each dash can stand for one folder level, so a/b/c.desktop answers to a-b-c.
    QTest::newRow("two dashes, two subfolders")
        << one("usr:a/b/c.desktop", "[Desktop Entry]\nName=Deep\n") << "a-b-c" << false
        << entry("Deep");
    // A dash may also be part of a folder name: a-b/c.desktop answers to a-b-c as well, so the
    // lookup has to try both readings.
    QTest::newRow("a subfolder named with a dash")
        << one("usr:a-b/c.desktop", "[Desktop Entry]\nName=Dashed\n") << "a-b-c" << false
        << entry("Dashed");
    // Within one folder, a file named with the whole id wins over the subfolder reading.
    QTest::newRow("the file itself before a subfolder's")
        << (one("usr:kde4/konsole.desktop", "[Desktop Entry]\nName=Sub\n")
            + one("usr:kde4-konsole.desktop", "[Desktop Entry]\nName=Direct\n"))
        << "kde4-konsole" << false << entry("Direct");
    // Folder order comes before the file-or-subfolder order: the user's subfolder file wins over a
    // direct file in a system folder.
    QTest::newRow("the user's subfolder before a system file")
        << (one("usr:kde4-konsole.desktop", "[Desktop Entry]\nName=System\n")
            + one("home:kde4/konsole.desktop", "[Desktop Entry]\nName=Mine\n"))
        << "kde4-konsole" << false << entry("Mine");

    // Hostile ids: the entry they aim at exists, beside or above a folder.
    const QStringList secret = one("home:../secret.desktop", "[Desktop Entry]\nName=Secret\n");
    // From home's applications folder, ../secret would reach the secret file; find must still
    // return nothing.
    QTest::newRow("a parent folder") << secret << "../secret" << false
                                     << std::optional<DesktopEntry>();
    // A slash does not lead into subfolders, even though sub/a.desktop exists and the dash form
    // sub-a would find it.
    QTest::newRow("a slash") << one("usr:sub/a.desktop", "[Desktop Entry]\nName=A\n") << "sub/a"
                             << false << std::optional<DesktopEntry>();
    // Through the dash rule, ..-secret would mean ../secret, so a dot-dot part made from dashes is
    // refused as well.
    QTest::newRow("two dots through the dash rule")
        << secret << "..-secret" << false << std::optional<DesktopEntry>();
    // Through the dash rule, .-a would mean ./a.desktop, which exists in usr; the id is refused
    // anyway.
    QTest::newRow("a dot folder through the dash rule")
        << one("usr:a.desktop", "[Desktop Entry]\nName=A\n") << ".-a" << false
        << std::optional<DesktopEntry>();
    // An absolute id is refused rather than joined to a folder.
    QTest::newRow("an absolute path") << secret << QDir::rootPath() + "etc/passwd" << false
                                      << std::optional<DesktopEntry>();
    // A file whose name contains a newline exists, yet an id with a control character gives
    // nothing.
    QTest::newRow("a control character")
        << one("usr:a\nb.desktop", "[Desktop Entry]\nName=A\n") << "a\nb" << false
        << std::optional<DesktopEntry>();
    // An empty id gives nothing, even though a file named only .desktop exists.
    QTest::newRow("empty") << one("usr:.desktop", "[Desktop Entry]\nName=A\n") << "" << false
                           << std::optional<DesktopEntry>();
    // 300 characters is longer than the 255-byte file name limit of common file systems. No files
    // are written, and the lookup must simply return nothing.
    QTest::newRow("too long for a file name") << QStringList() << QString(300, u'a') << false
                                              << std::optional<DesktopEntry>();
}

// Writes the row's files into a new temporary tree, with one share/applications folder per name in
// kFolders, then asks a fresh reader for the id.
void TestXdgDesktopEntries::find()
{
    QFETCH(QStringList, files);
    QFETCH(QString, id);
    QFETCH(bool, russian);
    QFETCH(std::optional<DesktopEntry>, expected);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QStringList folders;
    for (const QString &name : kFolders) {
        // The folders are passed in kFolders order (home, local, usr), and the priority rows
        // depend on that order.
        folders << root.filePath(name + QStringLiteral("/share/applications"));
        QVERIFY(QDir().mkpath(folders.constLast()));
    }
    // Walks the list by pairs. The i + 1 bound keeps an odd-length list from reading past its end,
    // and the empty list of the too-long row writes nothing.
    for (qsizetype i = 0; i + 1 < files.size(); i += 2) {
        // The text before the first colon names the folder; section(':', 1) keeps everything after
        // it, so a later colon stays in the path.
        const QString where = files[i].section(u':', 0, 0);
        // cleanPath resolves the .. of the secret file, so it lands in share beside applications,
        // outside every folder the reader searches.
        const QString path = QDir::cleanPath(folders[kFolders.indexOf(where)] + u'/'
                                             + files[i].section(u':', 1));
        // Creates subfolders such as kde4 or a/b before writing into them.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        // The path is the failure message, so a layout that cannot be written is easy to identify.
        QVERIFY2(writeBytes(path, files[i + 1].toUtf8()), qPrintable(path));
    }
    // The reader is built only after every file exists.
    const XdgDesktopEntries entries(folders);
    QCOMPARE(entries.find(id, russian), expected);
}

// A name in the other language costs no second read, and an id found or not
// found is not looked for again.
void TestXdgDesktopEntries::eachIdIsReadOnce()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = root.filePath(QStringLiteral("applications"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeBytes(folder + QStringLiteral("/firefox-esr.desktop"), kFirefox));
    const XdgDesktopEntries entries({folder});
    QCOMPARE(entries.find(QStringLiteral("firefox-esr"), false), entry("Firefox ESR", "firefox-esr"));
    QCOMPARE(entries.find(QStringLiteral("vlc"), false), std::nullopt);
    // The files change under the same reader: the entry it found is deleted and the id it missed
    // is created.
    QVERIFY(QFile::remove(folder + QStringLiteral("/firefox-esr.desktop")));
    QVERIFY(writeBytes(folder + QStringLiteral("/vlc.desktop"), "[Desktop Entry]\nName=VLC\n"));
    // The reader still answers from its first read, including the Russian name that was not asked
    // for then, so one read keeps every language.
    QCOMPARE(entries.find(QStringLiteral("firefox-esr"), true),
             entry("Firefox ESR по-русски", "firefox-esr"));
    // The earlier miss is remembered too: vlc stays not found even though its file now exists.
    QCOMPARE(entries.find(QStringLiteral("vlc"), true), std::nullopt);
    // A new reader sees the files as they are now.
    QCOMPARE(XdgDesktopEntries({folder}).find(QStringLiteral("vlc"), true), entry("VLC"));
}

void TestXdgDesktopEntries::applicationFolders_data()
{
    // Each string is one variable; only the variables listed are set.
    QTest::addColumn<QStringList>("environment"); // NAME=value
    QTest::addColumn<QStringList>("expected");
    // With no XDG variables, the user's folder is HOME plus .local/share, followed by
    // /usr/local/share and /usr/share, each with applications appended.
    QTest::newRow("nothing set")
        << QStringList{"HOME=/home/u"}
        << QStringList{"/home/u/.local/share/applications", "/usr/local/share/applications",
                       "/usr/share/applications"};
    // XDG_DATA_HOME replaces the HOME-based folder, and XDG_DATA_DIRS, split on colons and kept in
    // order, replaces the two defaults. The trailing slash of /opt/b/ does not double the
    // separator.
    QTest::newRow("both set")
        << QStringList{"HOME=/home/u", "XDG_DATA_HOME=/data/u", "XDG_DATA_DIRS=/opt/a:/opt/b/"}
        << QStringList{"/data/u/applications", "/opt/a/applications", "/opt/b/applications"};
    // A relative XDG_DATA_HOME is ignored in favour of the HOME default. Empty and relative parts
    // of XDG_DATA_DIRS are dropped, and because /opt/a remains, the defaults are not added.
    QTest::newRow("relative and empty parts are ignored")
        << QStringList{"HOME=/home/u", "XDG_DATA_HOME=data", "XDG_DATA_DIRS=:rel:/opt/a::"}
        << QStringList{"/home/u/.local/share/applications", "/opt/a/applications"};
    // An empty XDG_DATA_DIRS counts as unset and gives the defaults, and HOME is not needed when
    // XDG_DATA_HOME is set.
    QTest::newRow("empty dirs are the default")
        << QStringList{"XDG_DATA_HOME=/d", "XDG_DATA_DIRS="}
        << QStringList{"/d/applications", "/usr/local/share/applications",
                       "/usr/share/applications"};
    // /usr/share is reached through both variables, once with a trailing slash, yet is listed only
    // once.
    QTest::newRow("a folder named twice once")
        << QStringList{"XDG_DATA_HOME=/usr/share", "XDG_DATA_DIRS=/usr/share:/usr/share/"}
        << QStringList{"/usr/share/applications"};
    // Without HOME or XDG_DATA_HOME, no user folder is listed.
    QTest::newRow("no home at all")
        << QStringList{"XDG_DATA_DIRS=/usr/share"} << QStringList{"/usr/share/applications"};
}

void TestXdgDesktopEntries::applicationFolders()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, expected);
    // An empty environment, not the process's own, so variables on the test machine do not leak
    // in.
    QProcessEnvironment env;
    for (const QString &pair : std::as_const(environment))
        env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    QCOMPARE(XdgDesktopEntries::applicationFolders(env), expected);
}

// Supplies main with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestXdgDesktopEntries)
#include "TestXdgDesktopEntries.moc"
