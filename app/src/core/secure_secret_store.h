#pragma once

#include "core/secret_store.h"

namespace pos {

// The SecretStore over the system keychain of the current user (Secret Service
// on Linux, Credential Manager on Windows, Keychain on macOS), one entry per
// key under the given service name. There is no fallback: when the keychain
// cannot be reached, every operation throws StateError (naming the key and
// the keychain's reason, never the value) and nothing is written anywhere
// else.
class SecureSecretStore final : public SecretStore {
public:
    explicit SecureSecretStore(QString service = QStringLiteral("sa.zrv.one.pos"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QString m_service;
};

} // namespace pos
