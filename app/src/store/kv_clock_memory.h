#pragma once

#include "core/clock_memory.h"

namespace pos {

class PosStore;

// The clock guard's memory kept in the store's key-value table, so a clock
// flag and the last time seen survive a restart. Each read and write is a
// plain statement of its own; store failures pass through to the guard's
// caller.
class KvClockMemory final : public ClockMemory {
public:
    explicit KvClockMemory(PosStore& store);

    std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const std::optional<QString>& value) override;

private:
    PosStore& m_store;
};

} // namespace pos
