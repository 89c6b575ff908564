#pragma once

// An amount that may be missing, as a column of a test's table: some(12345)
// kopecks, or kNone.
#include <QMetaType>

#include <optional>

Q_DECLARE_METATYPE(std::optional<qint64>)

inline const std::optional<qint64> kNone;

inline std::optional<qint64> some(qint64 value)
{
    return value;
}
