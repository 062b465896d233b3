#pragma once

#include <QString>

#include <optional>

namespace pos {

// The clock guard's persistent memory: a few text values by key that must
// survive restarts (the store's key-value table in production). Failures of
// the storage are thrown to the guard's caller.
class ClockMemory {
public:
    virtual ~ClockMemory() = default;

    // The stored text, or no value when the key is absent.
    virtual std::optional<QString> read(const QString& key) = 0;
    // Stores the text; no value removes the key.
    virtual void write(const QString& key, const std::optional<QString>& value) = 0;
};

} // namespace pos
