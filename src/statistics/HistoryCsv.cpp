#include "statistics/HistoryCsv.h"

#include "settings/Digits.h"

#include <QStringList>

#include <cstdlib>

namespace {

// A time in its own UTC offset, the offset written out ("+03:00", "+00:00"),
// so that the file says which moment it was wherever it is read. A missing
// time is an empty field.
QString isoTime(const QDateTime &time)
{
    if (!time.isValid())
        return QString();
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return time.toOffsetFromUtc(offset).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"))
           + (offset < 0 ? u'-' : u'+') + Digits::padded(minutes / 60, 2) + u':'
           + Digits::padded(minutes % 60, 2);
}

QString decimalAmount(qint64 kopecks)
{
    const qint64 magnitude = kopecks < 0 ? -kopecks : kopecks;
    return (kopecks < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100)
           + u'.' + Digits::twoDigits(magnitude);
}

// A spreadsheet program runs a cell that starts with =, +, - or @ as a
// formula, and a tab or CR at the start can hide such a start from a check.
// The tariff and the link come from a hand-editable settings file and from
// the system, so a text field starting so gets an apostrophe in front, which
// the spreadsheet programs take as "this is text" and do not show. The
// numbers are written by this function alone and stay bare, so that "-0.30"
// is still read as a number.
QString text(const QString &field)
{
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    if (!field.isEmpty() && kFormulaStarts.contains(field.front()))
        return u'\'' + field;
    return field;
}

// RFC 4180: a field holding a comma, a quote, CR or LF is put in quotes, its
// quotes doubled.
QString quoted(const QString &field)
{
    if (!field.contains(u',') && !field.contains(u'"') && !field.contains(u'\r')
        && !field.contains(u'\n'))
        return field;
    QString inner = field;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

QString line(const QStringList &fields)
{
    QStringList cells;
    cells.reserve(fields.size());
    for (const QString &field : fields)
        cells.append(quoted(field));
    return cells.join(u',') + QStringLiteral("\r\n");
}

} // namespace

QByteArray historyCsv(const QList<ConnectionRecord> &records)
{
    QString csv = line({QStringLiteral("start"), QStringLiteral("end"), QStringLiteral("seconds"),
                        QStringLiteral("money"), QStringLiteral("balance"),
                        QStringLiteral("tariff"), QStringLiteral("link"),
                        QStringLiteral("ended by")});
    for (const ConnectionRecord &record : records) {
        csv += line({isoTime(record.started), isoTime(record.ended),
                     QString::number(record.seconds), decimalAmount(record.money),
                     decimalAmount(record.balance), text(record.tariff), text(record.link),
                     text(record.endedBy)});
    }
    return csv.toUtf8();
}
