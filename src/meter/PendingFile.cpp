/*
 * Carries what an exit could not write over to the next start, as one JSON object: the time
 * written, the balance, the file's balance then, whether it fell behind, the ended connections'
 * rows with their apps and the history's stored totals, and the log lines. Counts go through
 * count/countOf as decimal text, and rowObject/rowOf turn a row and its stored totals into a JSON
 * object and back. read() refuses a file too large, one without a parsable balance and time, or
 * one that is not an object; write() replaces the file whole through QSaveFile.
 */
#include "meter/PendingFile.h"

#include "values/IsoTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// A file of ours holds a few rows; anything much larger is not one.
constexpr qint64 kMostBytes = 16 * 1024 * 1024;

// An absent count becomes JSON null, which countOf reads back as nothing.
QJsonValue count(const std::optional<qint64> &value)
{
    return value ? QJsonValue(QString::number(*value)) : QJsonValue();
}

// Only a string of digits counts: a JSON number such as 5, or text such as "5x" or one beyond the
// qint64 range, gives nothing rather than a wrong count.
std::optional<qint64> countOf(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    bool ok = false;
    const qint64 n = value.toString().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Money and bytes go as decimal text: a JSON number is a double and keeps
// only 53 bits.
qint64 number(const QJsonValue &value)
{
    // A missing or unreadable count reads as 0.
    return countOf(value).value_or(0);
}

QJsonObject appObject(const AppUsageRecord &app)
{
    return {{"appId", app.appId},       {"displayName", app.displayName},
            {"program", app.program},   {"received", count(app.received)},
            {"sent", count(app.sent)},  {"money", count(app.money)}};
}

AppUsageRecord appOf(const QJsonObject &o)
{
    AppUsageRecord app;
    app.appId = o.value("appId").toString();
    app.displayName = o.value("displayName").toString();
    app.program = o.value("program").toString();
    app.received = number(o.value("received"));
    app.sent = number(o.value("sent"));
    app.money = number(o.value("money"));
    return app;
}

// The history's stored totals for this row are written beside the row's own fields, so that one
// object carries both back to rowOf.
QJsonObject rowObject(const ConnectionRecord &row, const History::Data &stored)
{
    QJsonArray apps;
    for (const AppUsageRecord &app : row.apps)
        apps.append(appObject(app));
    return {{"id", count(row.id)},
            {"started", IsoTime::text(row.started, IsoTime::Precision::Milliseconds)},
            {"ended", IsoTime::text(row.ended, IsoTime::Precision::Milliseconds)},
            {"seconds", count(row.seconds)},
            {"money", count(row.money)},
            {"balance", count(row.balance)},
            {"tariff", row.tariff},
            {"link", row.link},
            {"connection", row.connection},
            {"received", count(row.received)},
            {"sent", count(row.sent)},
            {"operator", row.operatorName},
            {"roamed", row.roamed},
            {"roamingBytes", count(row.roamingBytes)},
            {"endedBy", row.endedBy},
            {"apps", apps},
            {"storedTotal", count(stored.total)},
            {"storedRoaming", count(stored.roaming)}};
}

// Received and sent keep "unknown" apart from 0 through countOf, while the other counts fall back
// to 0; the stored totals come out through `stored`.
ConnectionRecord rowOf(const QJsonObject &o, History::Data &stored)
{
    ConnectionRecord row;
    row.id = number(o.value("id"));
    row.started = QDateTime::fromString(o.value("started").toString(), Qt::ISODateWithMs);
    row.ended = QDateTime::fromString(o.value("ended").toString(), Qt::ISODateWithMs);
    row.seconds = number(o.value("seconds"));
    row.money = number(o.value("money"));
    row.balance = number(o.value("balance"));
    row.tariff = o.value("tariff").toString();
    row.link = o.value("link").toString();
    row.connection = o.value("connection").toString();
    row.received = countOf(o.value("received"));
    row.sent = countOf(o.value("sent"));
    row.operatorName = o.value("operator").toString();
    row.roamed = o.value("roamed").toBool();
    row.roamingBytes = number(o.value("roamingBytes"));
    row.endedBy = o.value("endedBy").toString();
    for (const QJsonValue &app : o.value("apps").toArray())
        row.apps.append(appOf(app.toObject()));
    stored = {number(o.value("storedTotal")), number(o.value("storedRoaming"))};
    return row;
}

} // namespace

PendingFile::PendingFile(QString path)
    : m_path(std::move(path))
{
}

bool PendingFile::exists() const
{
    return QFileInfo::exists(m_path);
}

std::optional<PendingFile::Contents> PendingFile::read() const
{
    QFile file(m_path);
    // The size is checked before anything is read, so a file over 16 MiB is never loaded into
    // memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMostBytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    // A document that is not an object gives an empty object here, so the balance below is missing
    // too; isObject() is still checked on its own.
    const QJsonObject o = document.object();
    const std::optional<qint64> balance = countOf(o.value("balance"));
    const QDateTime written =
        QDateTime::fromString(o.value("written").toString(), Qt::ISODateWithMs);
    // For example, a file holding "[]", or a balance written as the JSON number 500, gives
    // nothing, and read() leaves that file where it is.
    if (!document.isObject() || !balance || !written.isValid())
        return std::nullopt;
    Contents contents;
    contents.written = written;
    contents.balance = *balance;
    contents.fileBalance = number(o.value("fileBalance"));
    contents.balanceBehind = o.value("balanceBehind").toBool();
    for (const QJsonValue &value : o.value("rows").toArray()) {
        History::Data stored;
        const ConnectionRecord row = rowOf(value.toObject(), stored);
        // A row whose start cannot be parsed is dropped, and the rows after it are still read.
        if (!row.started.isValid())
            continue;
        contents.rows.append(row);
        // A row with id 0 gets no stored entry; on write, value() gives it default-constructed
        // totals.
        if (row.id != 0)
            contents.stored.insert(row.id, stored);
    }
    for (const QJsonValue &line : o.value("log").toArray())
        contents.logLines.append(line.toString());
    return contents;
}

bool PendingFile::write(const Contents &contents) const
{
    QJsonArray rows;
    for (const ConnectionRecord &row : contents.rows)
        rows.append(rowObject(row, contents.stored.value(row.id)));
    const QJsonObject o{{"written", IsoTime::text(contents.written, IsoTime::Precision::Milliseconds)},
                        {"balance", count(contents.balance)},
                        {"fileBalance", count(contents.fileBalance)},
                        {"balanceBehind", contents.balanceBehind},
                        {"rows", rows},
                        {"log", QJsonArray::fromStringList(contents.logLines)}};
    // The folder is made first; QSaveFile writes a temporary file and commit() puts it in place
    // only when everything was written, so a failed write leaves the earlier file whole.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(o).toJson());
    return file.commit();
}

bool PendingFile::remove() const
{
    // A file that is already absent counts as removed.
    return !exists() || QFile::remove(m_path);
}
