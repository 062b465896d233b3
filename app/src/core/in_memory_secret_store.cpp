/*
 * Serves a hash of texts through coroutines that await nothing themselves. Arguments are taken by
 * value, so each coroutine frame holds its own copy.
 */
#include "core/in_memory_secret_store.h"

namespace pos {

QCoro::Task<std::optional<QString>> InMemorySecretStore::read(QString key)
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<void> InMemorySecretStore::write(QString key, QString value)
{
    m_values.insert(key, value);
    co_return;
}

QCoro::Task<void> InMemorySecretStore::remove(QString key)
{
    m_values.remove(key);
    co_return;
}

} // namespace pos
