#pragma once

#include <optional>

namespace pos::pinEntry {

// The one rule by which a PIN pad sends what is typed, on the sign-in
// screen and in the supervisor's approval alike. PINs have 4 to 6 digits;
// `known` is the member's PIN length as this till saw it (PinLengths), none
// when it has not.

constexpr int kShortest = 4;
constexpr int kLongest = 6;

// Whether the entry is tried by itself after its latest digit: at the
// member's PIN length when the till knows it, else after the 4th, 5th and
// 6th digit, so no PIN ever needs a confirm key. A known longer PIN is not
// tried at its start: that try could only fail (and count towards the
// lock-out); an entry the rule does not try goes by Enter or the pad's
// confirm button (a PIN changed to a shorter one). This is the supervisor's
// approval pad.
inline bool triesByItself(int length, std::optional<int> known)
{
    if (length < kShortest || length > kLongest)
        return false;
    return known ? length == *known : true;
}

// The staff PIN screen (sign-in and punches) tries by itself only at the 4th
// digit, and not when the till knows the member's PIN to be longer: a 5th
// and 6th digit wait for Enter or the "pin-enter" button. Digits typed on
// after a wrong start are then not tried one by one, so a slip costs one
// failed try.
inline bool signInTriesByItself(int length, std::optional<int> known)
{
    return length == kShortest && (!known || *known == kShortest);
}

// Whether a wrong try leaves the digits for typing on: they may be the start
// of a longer PIN (fewer than 6 digits, and no known length they reach).
// Otherwise a wrong PIN clears the entry.
inline bool goesOnAfterWrong(int length, std::optional<int> known)
{
    return length < kLongest && !(known && *known <= length);
}

} // namespace pos::pinEntry
