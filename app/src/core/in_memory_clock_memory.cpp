/*
 * Keeps text values by key in a hash. Writing no value removes the key, so a later read finds
 * none, while an empty text is kept as a value.
 */
#include "core/in_memory_clock_memory.h"

namespace pos {

std::optional<QString> InMemoryClockMemory::read(const QString& key)
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

void InMemoryClockMemory::write(const QString& key, const std::optional<QString>& value)
{
    if (value)
        m_values.insert(key, *value);
    else
        m_values.remove(key);
}

} // namespace pos
