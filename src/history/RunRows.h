#pragma once

#include <QMap>

// The rows one kind of writer wrote this run, by id, as last written: what a
// new file started in place of a harmed one gets again, under the same ids.
template<typename Row>
class RunRows final
{
public:
    // Writes a new row through `insert`, which gives its id or 0, and keeps
    // the row under that id when it was written.
    template<typename Insert>
    qint64 add(const Row &row, Insert insert)
    {
        const qint64 id = insert(row);
        if (id > 0) {
            Row kept = row;
            kept.id = id;
            m_rows.insert(id, kept);
        }
        return id;
    }

    // The row kept under `id`, to bring up to date before it is written; null
    // for a row this run did not write.
    Row *find(qint64 id)
    {
        const auto found = m_rows.find(id);
        return found == m_rows.end() ? nullptr : &*found;
    }

    // Hands every row kept to `write`, oldest id first.
    template<typename Write>
    void writeAgain(Write write) const
    {
        for (const Row &row : m_rows)
            write(row);
    }

private:
    QMap<qint64, Row> m_rows;
};
