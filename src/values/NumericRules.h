#pragma once

#include <QString>

#include <optional>

// What a numeric field (a digits-only text box with a scroll bar under it)
// does with its text, as values in and values out. NumericField wires these
// to the widgets; the order of the calls there is the field's change chain.
namespace NumericRules {

struct Rule
{
    int maxLength;   // typed length limit; text written by the program may be longer
    int maximum;     // the scroll bar runs from 0 to this
    int largeStep;   // a click on the scroll bar's track
    int resetAbove;  // a value above this becomes 0; 0 when the field has no such check
    bool twoDigits;  // kopecks: always two digits
    bool negativeAllowed; // balance roubles: the balance may fall below zero
};

inline constexpr Rule Hour{2, 23, 1, 23, false, false};
inline constexpr Rule Minute{2, 59, 1, 59, false, false};
inline constexpr Rule TariffRoubles{3, 999, 1, 0, false, false};
inline constexpr Rule TariffKopecks{2, 99, 2, 0, true, false};
inline constexpr Rule BalanceRoubles{4, 9999, 1, 0, false, true};
inline constexpr Rule BalanceKopecks{2, 99, 1, 0, true, false};
inline constexpr Rule Correction{2, 999, 1, 0, false, false};

// The code to use for a typed character: the same for the digits and
// Backspace (8), 0 (nothing typed) for any other.
int Only_Number(int KeyAscii);

// First step of a text change: the text to write instead, or nothing when the
// text stands. Empty gives "0"; an hour or minute out of range gives "0".
// Text that is not a whole number (pasted, or from a hand-edited file) becomes
// the number it starts with, and a value the scroll bar cannot show becomes
// its nearest end, except in the balance roubles, whose text keeps any whole
// number so that no money is lost.
std::optional<QString> textRewrite(const Rule &rule, const QString &text);

// Second step: the value the scroll bar follows, or nothing when it keeps its
// own because the text lies outside its range (a balance below zero).
std::optional<int> scrollTarget(const Rule &rule, const QString &text);

// Last step: the kopecks' text in two digits, or nothing when it stands.
std::optional<QString> lastStep(const Rule &rule, const QString &text);

// A digit typed, with nothing selected, into a kopecks field that is full
// and starts with a zero. That zero only pads one kopeck digit to two, so the
// digit goes in at the caret and the zero gives way, as on a till: "07" and 7
// at the end give "77"; "05" and 3 before the 5 give "35". The text and the
// caret after the digit; nothing when the key stays refused (any other field,
// a text that does not start with a zero, a key that is not a digit).
struct Typed
{
    QString text;
    int caret;
    bool operator==(const Typed &) const = default;
};
std::optional<Typed> digitOverZero(const Rule &rule, const QString &text, int caret, QChar key);

// A user's edit that made the text longer than the typed limit (a paste)
// keeps only what fits, as typing would have; other edits stand.
QString limitEdit(const QString &before, const QString &after, int maxLength);

} // namespace NumericRules
