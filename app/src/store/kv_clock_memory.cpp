/*
 * Forwards the clock guard's reads and writes to the PosStore it refers to, which must outlive
 * this object.
 */
#include "store/kv_clock_memory.h"

#include "store/pos_store.h"

namespace pos {

KvClockMemory::KvClockMemory(PosStore& store)
    : m_store(store)
{
}

std::optional<QString> KvClockMemory::read(const QString& key)
{
    return m_store.kv(key);
}

void KvClockMemory::write(const QString& key, const std::optional<QString>& value)
{
    m_store.setKv(key, value);
}

} // namespace pos
