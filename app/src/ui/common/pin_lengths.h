#pragma once

#include <QString>

#include <optional>

namespace pos {

// The PIN length of each member who signed in on this till during this run
// of the program. The PIN screen asks it before the automatic try at the
// fourth digit: a member known to have a longer PIN gets no automatic try
// (it could only fail and count towards the lock-out). Kept in memory only:
// the length narrows a PIN guess, so it is not written anywhere.
class PinLengths {
public:
    static std::optional<int> known(const QString& userId);
    static void remember(const QString& userId, int length);
    static void forget(const QString& userId);
    static void forgetAll();
};

} // namespace pos
