// The user's kalvine.ini in a program folder the program cannot write: when
// it is read, when the copy the program writes is kept, and what is said.
#include "../support/FakeNotifier.h"
#include "../support/FileAccessGuard.h"
#include "../support/TestFiles.h"
#include "settings/AppDir.h"
#include "settings/SettingsTakeOver.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Kind = Settings::TakeOver::Kind;
// Kind is a data column in takeOver_data and told_data, so QtTest needs it registered as a
// metatype to store and fetch it.
Q_DECLARE_METATYPE(Kind)

namespace {

// The user's file as the program folder holds it. kCounted and kTopUp differ from it in both
// balance keys, so comparing bytes tells which file ended up as the copy.
const QByteArray kUsers = "[ostatok]\r\nOstR=512\r\nOstK=40\r\n[other]\r\nLanguage=1\r\n";
// The copy after the balance has been counted down from kUsers: both balance values lower, the
// rest the same.
const QByteArray kCounted = "[ostatok]\r\nOstR=498\r\nOstK=15\r\n[other]\r\nLanguage=1\r\n";
// A changed file put in the program folder after the first take: another balance and Language=0,
// so told gets English text for it where kUsers gives Russian.
const QByteArray kTopUp = "[ostatok]\r\nOstR=900\r\nOstK=00\r\n[other]\r\nLanguage=0\r\n";

// QFileDevice::setFileTime works only on an open file, so the file is opened first; ReadWrite
// keeps its bytes. Returns false if either step fails, and every caller checks it with QVERIFY.
bool setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
}

} // namespace

// Each test runs in a new temporary folder holding an empty program folder and an empty
// config/kalvine folder, standing for the folder the program lives in and the user's own settings
// folder.
class TestSettingsTakeOver : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void takeOver_data();
    void takeOver();
    void countingGoesOnAcrossStarts();
    void told_data();
    void told();
    void readOnlyProgramFolder();

private:
    QString program(const QString &name = QString()) const;
    QString own(const QString &name = QString()) const;

    // Held through a pointer so init can make a new folder for each test and data row and cleanup
    // can delete it; QTemporaryDir removes its folder when destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSettingsTakeOver::init()
{
    // QtTest calls init before every data row, so no row sees files an earlier row left.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("program")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("config/kalvine")));
}

void TestSettingsTakeOver::cleanup()
{
    // readOnlyProgramFolder takes the write bit off the program folder; it is given back before
    // the folder is removed, or deleting the files inside could fail.
    QFile::setPermissions(program(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_dir.reset();
}

QString TestSettingsTakeOver::program(const QString &name) const
{
    // With no name, the program folder itself, as takeOver and appDir are given it; with a name, a
    // file inside it.
    return QDir(m_dir->filePath(QStringLiteral("program"))).filePath(name);
}

QString TestSettingsTakeOver::own(const QString &name) const
{
    // The same for the user's settings folder, config/kalvine under the temporary folder.
    return QDir(m_dir->filePath(QStringLiteral("config/kalvine"))).filePath(name);
}

// The folder's file is dated two hours back and the copy copyAge seconds before that: 3600 puts
// the copy three hours back, one hour older, and -3600 one hour back, one hour newer. The rows
// give the rule: after a take, a folder file with the bytes taken keeps the copy whatever its age;
// changed bytes take the file again and set the copy aside; with no record, the copy's age against
// the folder's file decides.
void TestSettingsTakeOver::takeOver_data()
{
    QTest::addColumn<bool>("tookBefore");    // an earlier start took the user's file
    QTest::addColumn<QByteArray>("folders"); // the program folder's kalvine.ini; empty: none
    QTest::addColumn<QByteArray>("copy");    // the copy there now; empty: none
    QTest::addColumn<int>("copyAge");        // seconds the copy is older than the folder's file
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QByteArray>("after"); // the copy afterwards
    QTest::addColumn<bool>("setAside");

    QTest::newRow("no settings in the program folder")
        << false << QByteArray() << QByteArray() << 0 << Kind::None << QByteArray() << false;
    QTest::newRow("the first start: the user's file is taken")
        << false << kUsers << QByteArray() << 0 << Kind::Taken << kUsers << false;
    QTest::newRow("the folder's file as taken: the counted copy stays")
        << true << kUsers << kCounted << 3600 << Kind::Apart << kCounted << false;
    QTest::newRow("the folder's file as taken, the copy older: it stays")
        << true << kUsers << kCounted << -3600 << Kind::Apart << kCounted << false;
    QTest::newRow("the folder's file changed since: taken, the copy set aside")
        << true << kTopUp << kCounted << -3600 << Kind::Taken << kTopUp << true;
    QTest::newRow("the copy gone: taken again")
        << true << kUsers << QByteArray() << 0 << Kind::Taken << kUsers << false;
    QTest::newRow("a copy without a record, newer: it stays")
        << false << kUsers << kCounted << -60 << Kind::OwnCopy << kCounted << false;
    QTest::newRow("a copy without a record, older: taken, the copy set aside")
        << false << kTopUp << kCounted << 60 << Kind::Taken << kTopUp << true;
}

void TestSettingsTakeOver::takeOver()
{
    QFETCH(bool, tookBefore);
    QFETCH(QByteArray, folders);
    QFETCH(QByteArray, copy);
    QFETCH(int, copyAge);
    QFETCH(Kind, kind);
    QFETCH(QByteArray, after);
    QFETCH(bool, setAside);

    // An earlier take of kUsers leaves whatever takeOver keeps of that take; the copy it wrote is
    // then deleted so the row's copy column alone decides what lies there.
    if (tookBefore) {
        QVERIFY(writeBytes(program(QStringLiteral("kalvine.ini")), kUsers));
        QCOMPARE(Settings::takeOver(program(), own()).kind, Kind::Taken);
        QVERIFY(QFile::remove(own(QStringLiteral("kalvine.ini"))));
    }
    // One instant for both files, so the gap between their times is exactly copyAge.
    const QDateTime now = QDateTime::currentDateTime();
    if (!folders.isEmpty()) {
        QVERIFY(writeBytes(program(QStringLiteral("kalvine.ini")), folders));
        // Rewriting gives the file a fresh time, so it is dated back; where the bytes are the
        // kUsers already taken, the new time alone does not make takeOver take it again.
        QVERIFY(setModified(program(QStringLiteral("kalvine.ini")), now.addSecs(-7200)));
    }
    if (!copy.isEmpty()) {
        QVERIFY(writeBytes(own(QStringLiteral("kalvine.ini")), copy));
        QVERIFY(setModified(own(QStringLiteral("kalvine.ini")), now.addSecs(-7200 - copyAge)));
    }

    const Settings::TakeOver result = Settings::takeOver(program(), own());
    QCOMPARE(result.kind, kind);
    // Without a folder file nothing may be written to the user's folder, hidden files included: no
    // copy and no record.
    if (kind == Kind::None) {
        QCOMPARE(QDir(own()).entryList(QDir::Files | QDir::Hidden), QStringList());
        return;
    }
    QCOMPARE(result.from, program(QStringLiteral("kalvine.ini")));
    QCOMPARE(result.to, own(QStringLiteral("kalvine.ini")));
    QCOMPARE(readBytes(own(QStringLiteral("kalvine.ini"))), after);
    // The program folder's file is only read: its bytes are the same after every decision.
    QCOMPARE(readBytes(program(QStringLiteral("kalvine.ini"))), folders);
    // A replaced copy moves to kalvine.ini.old beside it with its old bytes; otherwise no such
    // file is made.
    QCOMPARE(result.setAside, setAside ? own(QStringLiteral("kalvine.ini.old")) : QString());
    if (setAside)
        QCOMPARE(readBytes(own(QStringLiteral("kalvine.ini.old"))), copy);
    else
        QVERIFY(!QFileInfo::exists(own(QStringLiteral("kalvine.ini.old"))));
    // Whatever was decided, the next start goes on with the same copy.
    QCOMPARE(Settings::takeOver(program(), own()).kind, Kind::Apart);
    // The second start keeps the chosen bytes, even in rows that took the folder's file a moment
    // before.
    QCOMPARE(readBytes(own(QStringLiteral("kalvine.ini"))), after);
}

// The copy taken at the first start is counted down; the later starts go
// on from it, never from the folder's older balance.
void TestSettingsTakeOver::countingGoesOnAcrossStarts()
{
    QVERIFY(writeBytes(program(QStringLiteral("kalvine.ini")), kUsers));
    QCOMPARE(Settings::takeOver(program(), own()).kind, Kind::Taken);
    // Three more starts, each with the folder's file rewritten and so newer than the copy: without
    // a record such a copy is taken over, as in the last takeOver_data row, but the first take's
    // record keeps it.
    for (int start = 0; start < 3; ++start) {
        // The folder's file is touched (copied in again by the machine's
        // set-up) without a change: still the counted copy.
        QVERIFY(writeBytes(program(QStringLiteral("kalvine.ini")), kUsers));
        QVERIFY(writeBytes(own(QStringLiteral("kalvine.ini")), kCounted));
        // A day back makes the copy plainly older than the freshly written folder file.
        QVERIFY(setModified(own(QStringLiteral("kalvine.ini")),
                            QDateTime::currentDateTime().addSecs(-86400)));
        QCOMPARE(Settings::takeOver(program(), own()).kind, Kind::Apart);
        QCOMPARE(readBytes(own(QStringLiteral("kalvine.ini"))), kCounted);
    }
}

// copy is written as the user's kalvine.ini before the call and its Language value picks the text:
// kUsers has 1 and gives Russian, kTopUp has 0 and gives English. setAside is a file name in the
// user's folder, empty for none.
void TestSettingsTakeOver::told_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QByteArray>("copy");
    QTest::addColumn<QString>("setAside");
    QTest::addColumn<QString>("notice"); // %1 the folder, %2 the copy, %3 the copy set aside

    QTest::newRow("taken, Russian")
        << Kind::Taken << kUsers << QString()
        << "Папка %1 закрыта для записи. Настройки и остаток взяты из ее файла kalvine.ini, "
           "а сохраняются теперь в %2.";
    QTest::newRow("taken again, English")
        << Kind::Taken << kTopUp << QStringLiteral("old")
        << "The folder %1 cannot be written. The settings and the balance were taken from its "
           "kalvine.ini and are kept from now on in %2. The earlier copy is kept as %3.";
    QTest::newRow("taken again, Russian")
        << Kind::Taken << kUsers << QStringLiteral("old")
        << "Папка %1 закрыта для записи. Настройки и остаток взяты из ее файла kalvine.ini, "
           "а сохраняются теперь в %2. Прежняя копия сохранена как %3.";
    QTest::newRow("a newer copy of its own, English")
        << Kind::OwnCopy << kTopUp << QString()
        << "The folder %1 cannot be written. The settings and the balance are kept in %2, which "
           "is newer than the kalvine.ini in the program's folder.";
    // Apart still prints the warning on standard error, which told expects for every row, but
    // shows nothing on the desktop.
    QTest::newRow("going on as before: no notification") << Kind::Apart << kUsers << QString()
                                                          << QString();
}

// Every start apart from the folder says so on standard error; a start that
// took or chose a file tells the desktop too, in the copy's language.
void TestSettingsTakeOver::told()
{
    QFETCH(Kind, kind);
    QFETCH(QByteArray, copy);
    QFETCH(QString, setAside);
    QFETCH(QString, notice);
    // tellTakeOver reads the language from the copy, so the copy must exist first.
    QVERIFY(writeBytes(own(QStringLiteral("kalvine.ini")), copy));
    // The TakeOver is built by hand, so only the telling is tested and no file is taken.
    const Settings::TakeOver takeOver{kind, program(QStringLiteral("kalvine.ini")),
                                      own(QStringLiteral("kalvine.ini")),
                                      setAside.isEmpty() ? QString() : own(setAside)};
    // QtTest fails the test if this warning does not come, so every kind, Apart included, must
    // print it; it names the program folder's cleaned path and the copy's path.
    QTest::ignoreMessage(QtWarningMsg, qPrintable("Kalvine: " + QDir::cleanPath(program())
                                                  + " cannot be written: the settings and the "
                                                    "balance are kept in "
                                                  + takeOver.to));
    FakeNotifier notifier;
    Settings::tellTakeOver(takeOver, notifier);
    if (notice.isEmpty()) {
        QCOMPARE(notifier.shown.size(), 0);
        return;
    }
    // arg with two strings fills the lowest markers, %1 and %2, and leaves %3; the next arg fills
    // %3 with the set-aside path.
    QString text = notice.arg(QDir::cleanPath(program()), takeOver.to);
    if (!setAside.isEmpty())
        text = text.arg(takeOver.setAside);
    QCOMPARE(notifier.shown, (QList<FakeNotifier::Message>{{QStringLiteral("Kalvine"), text}}));

    // A default TakeOver, with no kind or paths given, shows nothing on the desktop.
    FakeNotifier none;
    Settings::tellTakeOver({}, none);
    QCOMPARE(none.shown.size(), 0);
}

// The whole start as main() makes it: a program folder that cannot be
// written, holding the user's settings.
void TestSettingsTakeOver::readOnlyProgramFolder()
{
    QVERIFY(writeBytes(program(QStringLiteral("kalvine.ini")), kUsers));
    // Only read and enter for the owner, so the program folder cannot be written and appDir has to
    // choose the user's folder.
    QVERIFY(QFile::setPermissions(program(), QFile::ReadOwner | QFile::ExeOwner));
    // A QProcessEnvironment made this way starts empty, so appDir sees only XDG_CONFIG_HOME,
    // pointing at the temporary config folder.
    QProcessEnvironment env;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    Settings::TakeOver result;
    {
        // The calls run in a block while a FileAccessGuard is active, and the guard ends before
        // the checks below.
        FileAccessGuard guard;
        QVERIFY(guard.active());
        const QString dir = Settings::appDir(program(), env);
        // The folder chosen is kalvine under XDG_CONFIG_HOME.
        QCOMPARE(dir, own());
        result = Settings::takeOver(program(), dir);
    }
    QCOMPARE(result.kind, Kind::Taken);
    // settingsPath of that folder holds the user's bytes unchanged.
    QCOMPARE(readBytes(Settings::settingsPath(own())), kUsers);
}

// No widgets are used, so a QCoreApplication is enough; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSettingsTakeOver)
#include "TestSettingsTakeOver.moc"
