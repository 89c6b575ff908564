#pragma once

#include <QtGlobal>

// The bytes a router's WAN counter moved between two readings. A counter that
// falls either wrapped past its top or started again from zero (the router
// rebooted or made its WAN interface again). A wrap is only believed where
// the counter is 32-bit and the bytes it implies could have passed at the
// link's speed in the time between the readings; anything else is a restart,
// whose bytes are the new value: the smaller of the two, so a doubt never
// books bytes that did not move.
namespace RouterCounterDelta {

inline constexpr quint64 kTop32 = Q_UINT64_C(1) << 32;

enum class Kind {
    Rise,    // the counter went up (or stood still)
    Wrap,    // a 32-bit counter passed 2^32 and began again
    Restart, // the counter began again from zero
};

struct Step
{
    quint64 bytes = 0;
    Kind kind = Kind::Rise;

    bool operator==(const Step &) const = default;
};

// `counter32`: the router's counter may be 32-bit (it never showed a value
// of 2^32 or more). `elapsedMs`: the time between the readings.
// `bitsPerSecond`: the link's top speed, 0 when unknown (no wrap is believed
// then).
Step between(quint64 previous, quint64 current, bool counter32, qint64 elapsedMs,
             quint64 bitsPerSecond);

} // namespace RouterCounterDelta
