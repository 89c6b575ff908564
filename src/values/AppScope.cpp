#include "values/AppScope.h"

#include <QRegularExpression>

namespace AppScope {

namespace {

QString lastUnit(const QString &cgroup)
{
    return cgroup.section(QLatin1Char('/'), -1);
}

// systemd writes a byte that may not stand in a unit name as "\xNN".
QString unescaped(const QString &name)
{
    QByteArray bytes;
    const QByteArray utf8 = name.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        bool ok = false;
        if (utf8[i] == '\\' && i + 3 < utf8.size() && utf8[i + 1] == 'x') {
            const int value = utf8.mid(i + 2, 2).toInt(&ok, 16);
            if (ok && value > 0) {
                bytes.append(char(value));
                i += 3;
                continue;
            }
        }
        bytes.append(utf8[i]);
    }
    return QString::fromUtf8(bytes);
}

// The launcher and desktop id part of an application's unit name, or
// nothing when the name is not one.
QString launchedPart(const QString &unit)
{
    static const QRegularExpression scope(QStringLiteral("^app-(.+)-[^-]+\\.scope$"));
    static const QRegularExpression service(QStringLiteral("^app-(.+?)(@[^@]*)?\\.service$"));
    QRegularExpressionMatch match = scope.match(unit);
    if (!match.hasMatch())
        match = service.match(unit);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

QString appId(const QString &cgroup)
{
    const QString unit = lastUnit(cgroup);
    const QString launched = launchedPart(unit);
    if (launched.isEmpty())
        return unit.isEmpty() ? cgroup : unit;
    // A desktop id's own dashes are escaped, so a dash left parts the
    // launcher from it.
    return unescaped(launched.section(QLatin1Char('-'), -1));
}

bool isApplication(const QString &cgroup)
{
    return !launchedPart(lastUnit(cgroup)).isEmpty();
}

} // namespace AppScope
