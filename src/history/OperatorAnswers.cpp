/*
 * Writes the operator's answers into ussd_answers and reads them back newest first. Each answer
 * that is written is also kept in m_runAnswers under its row id. When the callback that the
 * constructor hands to the HistoryFile's onNewFile runs, refill writes those answers again with
 * their own ids. add and markApplied write only when the file reports that it is ready to write,
 * and reads go through the HistoryReader.
 */
#include "history/OperatorAnswers.h"

#include "history/HistoryFile.h"
#include "history/HistoryReader.h"
#include "history/HistorySql.h"

#include <QSqlDatabase>
#include <QSqlQuery>

OperatorAnswers::OperatorAnswers(HistoryFile &file, const HistoryReader &reader)
    : m_file(file)
    , m_reader(reader)
{
    m_file.onNewFile([this] { refill(); });
}

void OperatorAnswers::refill()
{
    m_runAnswers.writeAgain([this](const UssdRecord &answer) { insert(answer, true); });
}

qint64 OperatorAnswers::add(const UssdRecord &record)
{
    // An answer without a time is not written and returns 0, so nothing is kept for it.
    if (!record.answered.isValid() || !m_file.readyToWrite())
        return 0;
    return m_runAnswers.add(record, [this](const UssdRecord &answer) { return insert(answer, false); });
}

qint64 OperatorAnswers::insert(const UssdRecord &record, bool keepId)
{
    QSqlQuery query(m_file.database());
    // COALESCE stores an unset text as empty text, while an amount that is not known stays NULL.
    query.prepare(QStringLiteral(
        "INSERT INTO ussd_answers (id, answered, code, operator, reply, amount, estimate, applied)"
        " VALUES (:id, :answered, COALESCE(:code, ''), COALESCE(:operator, ''),"
        " COALESCE(:reply, ''), :amount, :estimate, :applied)"));
    // A NULL id takes the next one; an answer written again keeps its own.
    query.bindValue(QStringLiteral(":id"), keepId ? QVariant(record.id) : QVariant());
    query.bindValue(QStringLiteral(":answered"), HistorySql::timeValue(record.answered));
    query.bindValue(QStringLiteral(":code"), record.code);
    query.bindValue(QStringLiteral(":operator"), record.operatorName);
    query.bindValue(QStringLiteral(":reply"), record.reply);
    query.bindValue(QStringLiteral(":amount"), HistorySql::countValue(record.amount));
    query.bindValue(QStringLiteral(":estimate"), record.estimate);
    query.bindValue(QStringLiteral(":applied"), record.applied ? 1 : 0);
    if (!query.exec()) {
        // One written again into a new file must not start yet another.
        if (!keepId)
            m_file.failed(query, "add an answer of the operator");
        return 0;
    }
    // The id SQLite gave the row, or the kept id when the answer is written again.
    return query.lastInsertId().toLongLong();
}

bool OperatorAnswers::markApplied(qint64 id)
{
    if (id <= 0 || !m_file.readyToWrite())
        return false;
    // Kept first: a file started anew by this call's failure gets it too.
    UssdRecord *const known = m_runAnswers.find(id);
    if (known)
        known->applied = true;
    QSqlQuery query(m_file.database());
    query.prepare(QStringLiteral("UPDATE ussd_answers SET applied = 1 WHERE id = :id"));
    query.bindValue(QStringLiteral(":id"), id);
    // When the update fails, the result is true only if failed() returns true and this run kept
    // the answer, whose applied flag a rewrite then carries.
    if (!query.exec())
        return m_file.failed(query, "mark an answer applied") && known;
    // An id with no row in the file affects nothing and gives false.
    return query.numRowsAffected() == 1;
}

QList<UssdRecord> OperatorAnswers::newest(int count) const
{
    QList<UssdRecord> records;
    if (count <= 0)
        return records;
    const auto add = [&records](const QSqlQuery &row) {
        UssdRecord record;
        record.id = row.value(0).toLongLong();
        record.answered = HistorySql::timeFrom(row.value(1));
        record.code = row.value(2).toString();
        record.operatorName = row.value(3).toString();
        record.reply = row.value(4).toString();
        record.amount = HistorySql::countFrom(row.value(5));
        record.estimate = row.value(6).toLongLong();
        record.applied = row.value(7).toInt() != 0;
        records.append(record);
    };
    // julianday compares the instants even when the answers carry different offsets, and id breaks
    // ties between equal times. A failed read gives an empty list rather than a partial one.
    if (!m_reader.read(QStringLiteral("SELECT id, answered, code, operator, reply, amount,"
                                      " estimate, applied FROM ussd_answers"
                                      " ORDER BY julianday(answered) DESC, id DESC LIMIT :count"),
                       {{QStringLiteral(":count"), count}}, "read the answers of the operator",
                       add))
        return {};
    return records;
}
