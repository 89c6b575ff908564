#include "meter/ActivityLog.h"

#include "platform/Clock.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QStringConverter>

namespace {

// The locale's long time format names the time zone as well; a log line
// needs only the hours, minutes and seconds.
QString timeFormatWithoutZone(const QLocale &locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        out += c;
    }
    while (out.contains(QLatin1String("  ")))
        out.replace(QLatin1String("  "), QLatin1String(" "));
    return out.trimmed();
}

} // namespace

ActivityLog::ActivityLog(QString path, const Clock &clock)
    : m_path(std::move(path))
    , m_clock(clock)
{
}

QString ActivityLog::timeStamp(const QDateTime &at)
{
    const QLocale locale;
    return locale.toString(at.date(), QLocale::ShortFormat) + u' '
           + locale.toString(at.time(), timeFormatWithoutZone(locale));
}

QString ActivityLog::stamped(const char *event) const
{
    return timeStamp(m_clock.localNow()) + QLatin1String(" - ") + QLatin1String(event);
}

bool ActivityLog::load()
{
    return append({QStringLiteral("-------------------------- "), stamped("Load")});
}

bool ActivityLog::connection()
{
    return append({stamped("Connection")});
}

bool ActivityLog::disconnection(const QString &time, const QString &money, const QString &account)
{
    return append({stamped("Disconnection"), QLatin1String(" Time = ") + time,
                   QLatin1String(" Money = ") + money, QLatin1String(" Account = ") + account});
}

bool ActivityLog::unload()
{
    return append({stamped("Unload")});
}

bool ActivityLog::retry()
{
    return m_waiting.isEmpty() || append({});
}

bool ActivityLog::append(const QStringList &lines)
{
    m_waiting += lines;
    QString text;
    for (const QString &line : std::as_const(m_waiting))
        text += line + QLatin1String("\r\n");
    QStringEncoder encode(QStringEncoder::System);
    const QByteArray bytes = encode(text);

    // Unbuffered, so a full disk shows here and not in a close that says nothing.
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    const qint64 size = file.size();
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        // A part written by a full disk is taken back, so the entries go in
        // once and whole when they are written again.
        if (QFile::exists(m_path) && file.size() != size)
            QFile::resize(m_path, size);
        return false;
    }
    m_waiting.clear();
    return true;
}
