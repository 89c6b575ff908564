/*
 * Checks how Settings::appDir picks the folder for settings, given the program's folder and an
 * environment built by the test. It also checks that settingsPath and logPath join fixed file
 * names to a folder. choice builds a temporary tree with a program folder, a home folder and a
 * config folder that already holds the application's subfolder. It makes the program folder
 * read-only when the row asks, then calls appDir while a FileAccessGuard is active. The rows show
 * that a writable program folder is used as is. Otherwise an absolute XDG_CONFIG_HOME gets the
 * application's subfolder, and an unset or relative one falls back to HOME/.config.
 */
#include "settings/AppDir.h"
#include "../support/FileAccessGuard.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

class TestAppDir : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
    void files();
};

void TestAppDir::choice_data()
{
    QTest::addColumn<bool>("programDirWritable");
    QTest::addColumn<QString>("xdgConfigHome"); // relative to the test's folder; "" unset
    // When true, the value is passed as written instead of being joined to the test folder, so
    // XDG_CONFIG_HOME is the relative path config.
    QTest::addColumn<bool>("relativeXdg");
    QTest::addColumn<QString>("expected"); // relative to the test's folder

    QTest::newRow("program folder writable")
        << true << QStringLiteral("config") << false << QStringLiteral("program");
    QTest::newRow("read-only, XDG_CONFIG_HOME set")
        << false << QStringLiteral("config") << false << QStringLiteral("config/kalvine");
    QTest::newRow("read-only, XDG_CONFIG_HOME unset")
        << false << QString() << false << QStringLiteral("home/.config/kalvine");
    // A relative XDG_CONFIG_HOME is treated as unset, which gives the HOME default.
    QTest::newRow("read-only, XDG_CONFIG_HOME relative")
        << false << QStringLiteral("config") << true << QStringLiteral("home/.config/kalvine");
    // The subfolder already exists here, so the choice must accept it as it is.
    QTest::newRow("read-only, XDG_CONFIG_HOME already has the folder")
        << false << QStringLiteral("existing") << false << QStringLiteral("existing/kalvine");
}

void TestAppDir::choice()
{
    QFETCH(bool, programDirWritable);
    QFETCH(QString, xdgConfigHome);
    QFETCH(bool, relativeXdg);
    QFETCH(QString, expected);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir base(root.path());
    QVERIFY(base.mkpath(QStringLiteral("program")));
    QVERIFY(base.mkpath(QStringLiteral("home")));
    QVERIFY(base.mkpath(QStringLiteral("existing/kalvine")));
    const QString program = base.filePath(QStringLiteral("program"));
    if (!programDirWritable)
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther
                                                   | QFile::ExeOther));

    // Starts empty, so appDir sees only HOME and, for some rows, XDG_CONFIG_HOME.
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), base.filePath(QStringLiteral("home")));
    if (!xdgConfigHome.isEmpty())
        env.insert(QStringLiteral("XDG_CONFIG_HOME"),
                   relativeXdg ? xdgConfigHome : base.filePath(xdgConfigHome));

    QString dir;
    {
        // The guard covers only the appDir call, and the test fails if it cannot be activated.
        FileAccessGuard guard;
        QVERIFY(guard.active());
        dir = Settings::appDir(program, env);
    }
    QCOMPARE(dir, base.filePath(expected));
    // The setup made home but not home/.config, so in the HOME rows appDir itself must create the
    // returned folder.
    QVERIFY(QFileInfo(dir).isDir());
    // Finding out leaves nothing behind in the program's folder.
    QCOMPARE(QDir(program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    // config is never made by the setup, so it existing here would mean appDir created a folder it
    // did not choose.
    if (programDirWritable)
        QVERIFY(!QFileInfo::exists(base.filePath(QStringLiteral("config"))));
}

void TestAppDir::files()
{
    // The file name is fixed and joined to the given folder with a single slash.
    QCOMPARE(Settings::settingsPath(QStringLiteral("/home/u/.config/kalvine")),
             QStringLiteral("/home/u/.config/kalvine/kalvine.ini"));
    QCOMPARE(Settings::logPath(QStringLiteral("/opt/kalvine")),
             QStringLiteral("/opt/kalvine/kalvine.log"));
}

QTEST_GUILESS_MAIN(TestAppDir)
#include "TestAppDir.moc"
