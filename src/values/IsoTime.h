#pragma once

#include <QDateTime>
#include <QString>

// A moment as ISO 8601 text with the UTC offset the local clock showed then,
// "2024-10-27T02:30:00+02:00": the history and its export both keep the
// offset, so a file says which moment it was wherever it is read.
namespace IsoTime {

enum class Precision { Seconds, Milliseconds };

// Qt leaves the offset out for local times and writes "Z" for UTC, so the
// offset is written out here. An invalid time gives an empty text.
QString text(const QDateTime &time, Precision precision = Precision::Seconds);

} // namespace IsoTime
