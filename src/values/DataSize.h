#pragma once

#include <QString>

// Amounts of data as people read them on an operator's bill: bytes, kB, MB
// and GB of a thousand each, with the locale's decimal separator.
namespace DataSize {

inline constexpr qint64 kMegabyte = 1000 * 1000;

// "512 B", "1,5 kB", "12,3 MB", "2,05 GB" (in Russian "12,3 МБ"): three
// significant figures at most above a kilobyte.
QString text(qint64 bytes, bool russian);

} // namespace DataSize
