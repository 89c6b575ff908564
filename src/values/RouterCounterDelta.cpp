#include "values/RouterCounterDelta.h"

namespace RouterCounterDelta {

Step between(quint64 previous, quint64 current, bool counter32, qint64 elapsedMs,
             quint64 bitsPerSecond)
{
    if (current >= previous)
        return {current - previous, Kind::Rise};
    if (counter32 && previous < kTop32 && elapsedMs > 0 && bitsPerSecond > 0) {
        const quint64 wrapped = kTop32 - previous + current;
        // 128 bits: a long gap at a fast link overflows 64 bits of bit-milliseconds.
        using Wide = unsigned __int128;
        if (Wide(wrapped) * 8 * 1000 <= Wide(bitsPerSecond) * Wide(quint64(elapsedMs)))
            return {wrapped, Kind::Wrap};
    }
    return {current, Kind::Restart};
}

} // namespace RouterCounterDelta
