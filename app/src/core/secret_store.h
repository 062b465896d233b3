#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pos {

// The device's secret storage (tokens, PIN verifiers, key wraps), protected
// for the current user. Production uses the system keychain; tests an
// in-memory store. Values are never written to plain files or logs.
// Failures of the underlying storage are thrown.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The stored text, or no value when the key is absent.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Stores the text under the key, replacing any earlier value.
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Removes the key; removing an absent key is not an error.
    virtual QCoro::Task<void> remove(QString key) = 0;
};

} // namespace pos
