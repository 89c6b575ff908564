#pragma once

#include <QString>
#include <QStringList>

// The fields and lines of the CSV files the statistics window exports, as
// RFC 4180 has them, for spreadsheet programs.
namespace CsvText {

// A text that comes from outside the program (a settings file, the system,
// the mobile network, a program's own name), made safe to open in a
// spreadsheet: one that starts as a formula would gets an apostrophe in
// front. Numbers the program writes itself stay bare.
QString text(const QString &field);

// The fields joined by commas, each quoted when it must be, ended by CR LF.
QString line(const QStringList &fields);

} // namespace CsvText
