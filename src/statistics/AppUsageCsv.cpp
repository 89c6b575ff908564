/*
 * Turns the Applications page's groups into CSV bytes. The output is a header line, then one line
 * for every program row of each application, whether or not the page shows its programs. The
 * application's id and name repeat on each line. Byte counts are written as plain integers, money
 * as Money::decimalText gives it, and the whole text is encoded as UTF-8.
 */
#include "statistics/AppUsageCsv.h"

#include "statistics/CsvText.h"
#include "values/Money.h"

QByteArray appUsageCsv(const QList<AppUsageTable::Application> &apps)
{
    using CsvText::line;
    using CsvText::text;
    QString csv = line({QStringLiteral("application id"), QStringLiteral("name"),
                        QStringLiteral("program"), QStringLiteral("received"),
                        QStringLiteral("sent"), QStringLiteral("money")});
    for (const AppUsageTable::Application &app : apps) {
        // The names come from desktop entries and from programs, which
        // name themselves.
        for (const AppUsageRecord &row : app.programs)
            csv += line({text(app.appId), text(app.name), text(row.program),
                         QString::number(row.received), QString::number(row.sent),
                         Money::decimalText(row.money)});
    }
    return csv.toUtf8();
}
