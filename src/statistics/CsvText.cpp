#include "statistics/CsvText.h"

namespace CsvText {

namespace {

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

} // namespace

// A spreadsheet program runs a cell that starts with =, +, - or @ as a
// formula, and a tab, CR or LF at the start can hide such a start from a
// check. The apostrophe is what the spreadsheet programs take as "this is
// text" and do not show.
QString text(const QString &field)
{
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r\n");
    if (!field.isEmpty() && kFormulaStarts.contains(field.front()))
        return u'\'' + field;
    return field;
}

QString line(const QStringList &fields)
{
    QStringList cells;
    cells.reserve(fields.size());
    for (const QString &field : fields)
        cells.append(quoted(field));
    return cells.join(u',') + QStringLiteral("\r\n");
}

} // namespace CsvText
