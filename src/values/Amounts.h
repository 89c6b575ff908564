#pragma once

#include <QStringView>

#include <optional>

// The amounts of the program's own keys and fields, each kind read by one
// parser within one range: whole megabytes (the data limits, the free
// megabytes of a plan) and money in kopecks (the balance warning, the plan's
// prices). The balance and the tariff lines keep rules of their own.
//
// The ranges keep every product the meter takes of these amounts inside 64
// bits: megabytes times 10^6 bytes stay below 10^15, a price times the
// megabytes of a whole allowance below 10^17, and a price per hour times the
// seconds of a connection fits for 2 900 years.
namespace Amounts {

struct Range
{
    qint64 least;
    qint64 most;
};

// Whole megabytes: 0 to 999 999 999, just under a petabyte.
inline constexpr Range kMegabytes{0, 999'999'999};
// A price per hour or per megabyte, in kopecks: 0 to 999 999,99 roubles.
inline constexpr Range kPrice{0, 99'999'999};
// A threshold of the balance, in kopecks: as far as a balance reaches,
// 999 999 999,99 roubles either way. It is compared, never multiplied.
inline constexpr Range kThreshold{-99'999'999'999, 99'999'999'999};

enum class Verdict {
    Empty,      // nothing but blanks: the amount is not set
    Taken,      // a number within the range
    OutOfRange, // a number, but below or above the range
    NotANumber  // anything else
};

struct Reading
{
    Verdict verdict = Verdict::Empty;
    qint64 value = 0; // when Taken

    // Whether the text may stand: empty or taken.
    bool usable() const { return verdict == Verdict::Empty || verdict == Verdict::Taken; }
    // The amount when taken; nothing otherwise.
    std::optional<qint64> taken() const
    {
        return verdict == Verdict::Taken ? std::optional<qint64>(value) : std::nullopt;
    }
};

// Whole megabytes: digits with an optional minus and blanks around them;
// "1,5" is no whole number.
Reading megabytes(QStringView text);

// Money in kopecks as Digits::amount() reads it ("1,50", "1.5", ",05",
// "-0,30", a third decimal rounding), within `range`.
Reading money(QStringView text, Range range);

} // namespace Amounts
