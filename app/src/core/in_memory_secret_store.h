#pragma once

#include "core/secret_store.h"

#include <QHash>

namespace pos {

// A SecretStore that keeps its values in memory only: for tests and for
// devices without a keychain during development. Everything is lost on exit.
class InMemorySecretStore final : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    // Synchronous view of the contents, for tests.
    const QHash<QString, QString>& values() const { return m_values; }

private:
    QHash<QString, QString> m_values;
};

} // namespace pos
