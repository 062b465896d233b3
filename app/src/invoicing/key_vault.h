#pragma once

#include "core/errors.h"
#include "store/async_mutex.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

namespace pos {

class SecretStore;

// A sealed text that does not open under the stored wrap key: another
// owner's, changed, or sealed under a wrap key that is gone. Unlike a
// failure of the secret store itself, trying again will not help.
class SealedTextError : public StateError {
public:
    using StateError::StateError;
};

// Seals short secrets (the e-invoice unit's private key) with AES-256-GCM
// under a random 32-byte wrap key that lives only in the secret store, so the
// sealed text can sit in the local database. The additional data binds a
// sealed text to its owner: a text sealed for one unit does not open for
// another. Keeps no key in memory: every call reads the wrap key again.
//
// Sealed form: "v1." + base64(12-byte nonce) + "." + base64(ciphertext + 16-byte tag).
class KeyVault {
public:
    static constexpr const char* kDefaultKeyName = "t1.egs.wrap";

    // The store must outlive the vault.
    explicit KeyVault(SecretStore& secrets, QString keyName = QString::fromLatin1(kDefaultKeyName));

    // A new nonce every time: sealing the same text twice gives two texts.
    // Secret-store errors propagate.
    QCoro::Task<QString> seal(QString plainText, QString additionalData);

    // The plain text. FormatError "unknown sealed format" for anything but
    // three parts starting with "v1", FormatError for bad base64,
    // SealedTextError when the tag does not check (another owner's additional
    // data, a changed text, a lost or replaced wrap key). Secret-store errors
    // propagate.
    QCoro::Task<QString> open(QString sealedText, QString additionalData);

    enum class Direction { encrypt, decrypt };
    // AES-256-GCM with a 128-bit tag: encrypt gives ciphertext + tag; decrypt
    // takes them and gives the plain bytes only when the tag checks
    // (SealedTextError otherwise). ArgumentError for a key that is not 32 bytes or
    // a nonce that is not 12.
    static QByteArray aesGcm(Direction direction, const QByteArray& key, const QByteArray& nonce,
                             const QByteArray& input, const QByteArray& additionalData);

private:
    // The stored wrap key, made and stored on first use. One caller at a
    // time, so two first uses end with one key.
    QCoro::Task<QByteArray> wrapKey();

    SecretStore& m_secrets;
    QString m_keyName;
    AsyncMutex m_keyLock;
};

} // namespace pos
