/*
 * Seals and opens short texts with AES-256-GCM through OpenSSL's EVP calls. seal and open get the
 * key from wrapKey, which reads it from the secret store or makes it on first use, and pass it to
 * aesGcm, which does the work in either direction. The nonce travels inside the sealed text, so
 * opening needs only that text and the same additional data.
 */
#include "invoicing/key_vault.h"

#include "core/errors.h"
#include "core/secret_store.h"
#include "core/secure_random.h"

#include <QStringList>

#include <openssl/evp.h>

#include <memory>

namespace pos {
namespace {

constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

QByteArray decodeBase64(const QString& text, const char* what)
{
    // Without the abort flag Qt skips characters outside the alphabet, and a damaged text would
    // decode to other bytes instead of failing.
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw FormatError(QStringLiteral("sealed text: %1 is not valid base64").arg(QLatin1String(what)));
    return *decoded;
}

const unsigned char* bytes(const QByteArray& a)
{
    return reinterpret_cast<const unsigned char*>(a.constData());
}

} // namespace

KeyVault::KeyVault(SecretStore& secrets, QString keyName)
    : m_secrets(secrets)
    , m_keyName(std::move(keyName))
{
}

QByteArray KeyVault::aesGcm(Direction direction, const QByteArray& key, const QByteArray& nonce, const QByteArray& input,
                            const QByteArray& additionalData)
{
    if (key.size() != kKeyBytes)
        throw ArgumentError(QStringLiteral("AES-256-GCM needs a 32-byte key"));
    if (nonce.size() != kNonceBytes)
        throw ArgumentError(QStringLiteral("AES-256-GCM needs a 12-byte nonce"));
    const bool encrypt = direction == Direction::encrypt;
    // Guards the split below. Exactly 16 bytes pass: that is a tag over an empty text.
    if (!encrypt && input.size() < kTagBytes)
        throw SealedTextError(QStringLiteral("sealed text did not open: too short"));

    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        throw StateError(QStringLiteral("AES-256-GCM unavailable"));
    const QByteArray body = encrypt ? input : input.first(input.size() - kTagBytes);
    // One size serves both directions. Encrypting 5 bytes fills all 21; decrypting those 21 has a
    // 5-byte body, and the unused tail is cut at the end.
    QByteArray out(body.size() + kTagBytes, Qt::Uninitialized);
    int len = 0;
    int total = 0;
    auto check = [](int ok) {
        if (ok != 1)
            throw StateError(QStringLiteral("AES-256-GCM failed"));
    };
    auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
    if (encrypt) {
        check(EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr));
        // The nonce length must be set after the cipher is chosen and before the nonce is handed
        // over, hence two init calls.
        check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr));
        check(EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)));
        // A null output pointer marks the input as additional data, which must go in before the
        // text.
        if (!additionalData.isEmpty())
            check(EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes(additionalData), int(additionalData.size())));
        check(EVP_EncryptUpdate(ctx.get(), outBytes, &len, bytes(body), int(body.size())));
        total = len;
        check(EVP_EncryptFinal_ex(ctx.get(), outBytes + total, &len));
        total += len;
        // The tag exists only after the final call; it goes directly behind the ciphertext, where
        // decryption looks for it.
        check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, outBytes + total));
        out.truncate(total + kTagBytes);
        return out;
    }
    QByteArray tag = input.last(kTagBytes);
    check(EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr));
    check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr));
    check(EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)));
    if (!additionalData.isEmpty())
        check(EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(additionalData), int(additionalData.size())));
    check(EVP_DecryptUpdate(ctx.get(), outBytes, &len, bytes(body), int(body.size())));
    total = len;
    check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()));
    // Not passed through check, so that a tag mismatch becomes SealedTextError, which callers tell
    // apart from an OpenSSL failure. Until this call succeeds the bytes in out are unverified and
    // must not be returned.
    if (EVP_DecryptFinal_ex(ctx.get(), outBytes + total, &len) != 1)
        throw SealedTextError(QStringLiteral("sealed text did not open: authentication failed"));
    total += len;
    out.truncate(total);
    return out;
}

QCoro::Task<QByteArray> KeyVault::wrapKey()
{
    // Held across both the read and the write. Otherwise two first uses could each find nothing,
    // and the second write would replace a key already used for sealing.
    auto held = co_await m_keyLock.lock();
    const std::optional<QString> stored = co_await m_secrets.read(m_keyName);
    if (stored) {
        const QByteArray key = decodeBase64(*stored, "the wrap key");
        if (key.size() != kKeyBytes)
            throw FormatError(QStringLiteral("the stored wrap key is not 32 bytes"));
        co_return key;
    }
    const QByteArray key = secureRandomBytes(kKeyBytes);
    // Stored before it is returned: if the write throws, nothing gets sealed under a key that was
    // never kept.
    co_await m_secrets.write(m_keyName, QString::fromLatin1(key.toBase64()));
    co_return key;
}

QCoro::Task<QString> KeyVault::seal(QString plainText, QString additionalData)
{
    const QByteArray nonce = secureRandomBytes(kNonceBytes);
    const QByteArray key = co_await wrapKey();
    const QByteArray sealed = aesGcm(Direction::encrypt, key, nonce, plainText.toUtf8(), additionalData.toUtf8());
    // Base64 contains no dot, so open can split on it. A 5-byte text gives 3 + 16 + 1 + 28 = 48
    // characters.
    co_return QStringLiteral("v1.") + QString::fromLatin1(nonce.toBase64()) + u'.' + QString::fromLatin1(sealed.toBase64());
}

QCoro::Task<QString> KeyVault::open(QString sealedText, QString additionalData)
{
    const QStringList parts = sealedText.split(u'.');
    if (parts.size() != 3 || parts[0] != u"v1")
        throw FormatError(QStringLiteral("unknown sealed format"));
    // If the wrap key is gone, this makes a new one, and the text then fails on its tag.
    const QByteArray key = co_await wrapKey();
    const QByteArray nonce = decodeBase64(parts[1], "the nonce");
    const QByteArray sealed = decodeBase64(parts[2], "the cipher text");
    // Checked here so that a malformed text gives FormatError, not the ArgumentError of aesGcm.
    if (nonce.size() != kNonceBytes)
        throw FormatError(QStringLiteral("unknown sealed format"));
    const QByteArray plain = aesGcm(Direction::decrypt, key, nonce, sealed, additionalData.toUtf8());
    co_return QString::fromUtf8(plain);
}

} // namespace pos
