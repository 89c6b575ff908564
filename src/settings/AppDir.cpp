/*
 * Chooses the folder for the settings, log and history files, and builds their paths. appDir()
 * tests the program's folder by really creating a file there, and otherwise falls back to the XDG
 * config folder. The path functions only join a file name onto the folder they are given.
 * pendingPath() keys its file name on that folder.
 */
#include "settings/AppDir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcessEnvironment>
#include <QTemporaryFile>

namespace {

// Only trying tells: permissions, a read-only mount and root's overrides all
// have their say.
bool canWriteIn(const QString &dir)
{
    // QDir of an empty path is the current directory, so an empty folder would otherwise test the
    // wrong place.
    if (dir.isEmpty())
        return false;
    // The probe is deleted when it goes out of scope, as QTemporaryFile does by default, so the
    // test leaves nothing behind.
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".kalvine-XXXXXX")));
    return probe.open();
}

} // namespace

namespace Settings {

QString appDir(const QString &programDir, const QProcessEnvironment &environment)
{
    if (canWriteIn(programDir))
        return programDir;

    // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG base
    // directory rules say.
    QString config = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    if (config.isEmpty() || QDir::isRelativePath(config)) {
        const QString home = environment.value(QStringLiteral("HOME"));
        // With no home there is nothing to fall back on, so the program folder comes back even
        // though the probe could not write there.
        if (home.isEmpty())
            return programDir;
        config = QDir(home).filePath(QStringLiteral(".config"));
    }
    const QString dir = QDir::cleanPath(QDir(config).filePath(QStringLiteral("kalvine")));
    QDir().mkpath(dir);
    return dir;
}

QString settingsPath(const QString &appDir)
{
    return QDir(appDir).filePath(QStringLiteral("kalvine.ini"));
}

QString logPath(const QString &appDir)
{
    return QDir(appDir).filePath(QStringLiteral("kalvine.log"));
}

QString historyPath(const QString &appDir)
{
    return QDir(appDir).filePath(QStringLiteral("kalvine-history.sqlite"));
}

QString pendingPath(const QString &appDir, const QProcessEnvironment &environment)
{
    QString state = environment.value(QStringLiteral("XDG_STATE_HOME"));
    if (state.isEmpty() || QDir::isRelativePath(state)) {
        const QString home = environment.value(QStringLiteral("HOME"));
        if (home.isEmpty())
            return QDir(appDir).filePath(QStringLiteral(".kalvine-pending.json"));
        state = QDir(home).filePath(QStringLiteral(".local/state"));
    }
    // Named after the settings folder, so two folders' meters never share one.
    const QByteArray key = QCryptographicHash::hash(QDir::cleanPath(QDir(appDir).absolutePath()).toUtf8(),
                                                    QCryptographicHash::Sha256)
                               .toHex()
                               .left(16);
    // absolutePath and cleanPath make two spellings of one folder give the same 16-hex-digit key;
    // the kalvine subfolder itself is not created here.
    return QDir(state).filePath(QStringLiteral("kalvine/pending-%1.json").arg(QString::fromLatin1(key)));
}

} // namespace Settings
