#pragma once

#include <QDateTime>
#include <QLoggingCategory>
#include <QString>
#include <QVariant>

#include <optional>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;

Q_DECLARE_LOGGING_CATEGORY(lcHistory)

// How the history's values meet SQLite: statements run and undone, the
// failures that mean a damaged file, and the values as the columns hold them.
namespace HistorySql {

// Runs a statement, logging a failure.
bool run(QSqlQuery &query, const QString &statement);
// Undoes a write begun; a query of its own, so the failed one keeps its error.
void rollBack(const QSqlDatabase &db);

// SQLite's primary result code of a failure.
int code(const QSqlError &error);
// The file is damaged or not a database at all.
bool isDamage(const QSqlError &error);

// An instant as text with its offset and milliseconds; NULL when not set.
QVariant timeValue(const QDateTime &time);
QDateTime timeFrom(const QVariant &value);
// A count that may not be known: NULL then.
QVariant countValue(std::optional<qint64> count);
std::optional<qint64> countFrom(const QVariant &value);
// How a connection ended; NULL while it is counted.
QVariant endedByValue(const QString &endedBy);

} // namespace HistorySql
