#include "platform/SystemProcessStarter.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>

#include <unistd.h>

namespace {

// The error the system would give for executing program, found ahead so that
// the user reads the system's own words rather than QProcess's wording around
// them; 0 when nothing stands in the way.
int executeError(const QString &program)
{
    if (program.isEmpty())
        return ENOENT;
    QString path = program;
    if (!program.contains(u'/')) {
        path = QStandardPaths::findExecutable(program);
        if (path.isEmpty())
            return ENOENT;
    }
    if (::access(QFile::encodeName(path).constData(), X_OK) != 0)
        return errno;
    // A folder passes the check for execute permission; executing it fails so.
    if (QFileInfo(path).isDir())
        return EACCES;
    return 0;
}

// QProcess reports a failed start as the name of the failed call and then the
// system's description ("execv: Exec format error"); the description is the
// part after the last colon.
QString systemPart(const QString &processError)
{
    const qsizetype colon = processError.lastIndexOf(QLatin1String(": "));
    return colon < 0 ? processError : processError.mid(colon + 2);
}

} // namespace

bool SystemProcessStarter::startDetached(const QString &program, const QStringList &arguments,
                                         QString *errorText)
{
    if (const int error = executeError(program)) {
        if (errorText)
            *errorText = qt_error_string(error);
        return false;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (process.startDetached())
        return true;
    if (errorText)
        *errorText = systemPart(process.errorString());
    return false;
}

SystemProcessStarter &SystemProcessStarter::instance()
{
    static SystemProcessStarter starter;
    return starter;
}
