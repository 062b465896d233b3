#pragma once

#include "core/clock_memory.h"

#include <QHash>

namespace pos {

// ClockMemory kept in memory only: for tests, and for a till that has no
// store yet. Nothing survives a restart.
class InMemoryClockMemory final : public ClockMemory {
public:
    std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const std::optional<QString>& value) override;

    const QHash<QString, QString>& values() const { return m_values; }

private:
    QHash<QString, QString> m_values;
};

} // namespace pos
