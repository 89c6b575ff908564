/*
 * Turns connection records into CSV text: header() names the fourteen columns and lines() writes
 * one line per record in the same order, with CsvText doing the quoting. historyCsv joins the two
 * in memory. writeHistoryCsv writes the header and then pages of kPageRows records, each asked for
 * after the last row of the page before. It fails on a short write, or when the history's count of
 * failed reads grew while it read.
 */
#include "statistics/HistoryCsv.h"

#include "history/HistoryView.h"
#include "statistics/CsvText.h"
#include "values/IsoTime.h"
#include "values/Money.h"

#include <QIODevice>
#include <QStringList>

namespace {

using CsvText::line;
using CsvText::text;

// Bytes as a bare number; empty where the history does not know them.
QString count(std::optional<qint64> bytes)
{
    // An unknown count stays apart from a count of 0, which is written as "0".
    return bytes ? QString::number(*bytes) : QString();
}

QString header()
{
    // These names must keep the order of the fields in lines(), or every column shifts under the
    // wrong head.
    return line({QStringLiteral("start"), QStringLiteral("end"), QStringLiteral("seconds"),
                 QStringLiteral("money"), QStringLiteral("balance"), QStringLiteral("tariff"),
                 QStringLiteral("link"), QStringLiteral("ended by"), QStringLiteral("received"),
                 QStringLiteral("sent"), QStringLiteral("connection"), QStringLiteral("operator"),
                 QStringLiteral("roamed"), QStringLiteral("roaming bytes")});
}

QString lines(const QList<ConnectionRecord> &records)
{
    QString csv;
    for (const ConnectionRecord &record : records) {
        csv += line({IsoTime::text(record.started), IsoTime::text(record.ended),
                     QString::number(record.seconds), Money::decimalText(record.money),
                     Money::decimalText(record.balance), text(record.tariff), text(record.link),
                     text(record.endedBy), count(record.received), count(record.sent),
                     text(record.connection), text(record.operatorName),
                     record.roamed ? QStringLiteral("1") : QStringLiteral("0"),
                     QString::number(record.roamingBytes)});
    }
    return csv;
}

bool write(QIODevice &out, const QString &part)
{
    const QByteArray bytes = part.toUtf8();
    // A write that takes fewer bytes than were encoded counts as a failure too.
    return out.write(bytes) == bytes.size();
}

constexpr int kPageRows = 1000;

} // namespace

QByteArray historyCsv(const QList<ConnectionRecord> &records)
{
    return (header() + lines(records)).toUtf8();
}

bool writeHistoryCsv(QIODevice &out, const HistoryView &history)
{
    // A page that fails ends the pages as the end would: only the count of
    // failures tells the two apart, and a file that lacks rows is no export.
    const int failed = history.failedReads();
    if (!write(out, header()))
        return false;
    QList<ConnectionRecord> page = history.page(nullptr, kPageRows);
    while (!page.isEmpty()) {
        if (!write(out, lines(page)))
            return false;
        // A short page is the last. 2500 records take pages of 1000, 1000 and 500, with no fourth
        // read; with exactly 2000, the third read comes back empty and ends the loop.
        if (page.size() < kPageRows)
            break;
        page = history.page(&page.constLast(), kPageRows);
    }
    return history.failedReads() == failed;
}
