#include "history/HistorySql.h"

#include "values/IsoTime.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

Q_LOGGING_CATEGORY(lcHistory, "kalvine.history")

namespace HistorySql {

namespace {

// SQLite's result codes for a file that is damaged or not a database at all.
constexpr int kCorrupt = 11;
constexpr int kNotADatabase = 26;

} // namespace

bool run(QSqlQuery &query, const QString &statement)
{
    if (query.exec(statement))
        return true;
    qCWarning(lcHistory) << "history:" << statement << "failed:" << query.lastError().text();
    return false;
}

void rollBack(const QSqlDatabase &db)
{
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
}

int code(const QSqlError &error)
{
    // The low byte is the primary code, should the driver pass an extended one.
    return error.nativeErrorCode().toInt() & 0xff;
}

bool isDamage(const QSqlError &error)
{
    const int primary = code(error);
    return primary == kCorrupt || primary == kNotADatabase;
}

QVariant timeValue(const QDateTime &time)
{
    return time.isValid() ? QVariant(IsoTime::text(time, IsoTime::Precision::Milliseconds)) : QVariant();
}

QDateTime timeFrom(const QVariant &value)
{
    return value.isNull() ? QDateTime()
                          : QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

QVariant countValue(std::optional<qint64> count)
{
    return count ? QVariant(*count) : QVariant(QMetaType(QMetaType::LongLong));
}

std::optional<qint64> countFrom(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional<qint64>(value.toLongLong());
}

QVariant endedByValue(const QString &endedBy)
{
    return endedBy.isEmpty() ? QVariant() : QVariant(endedBy);
}

} // namespace HistorySql
