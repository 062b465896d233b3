/*
 * Wraps libcrypto's base64 block coder and digest so that callers deal only in byte arrays and
 * FormatError. Decoding validates the text first, hands a padded copy to the library and then cuts
 * the surplus bytes itself. No state is kept between calls.
 */
#include "einvoice/codec.h"

#include "einvoice/errors.h"

#include <openssl/evp.h>

namespace einvoice {

QByteArray base64Encode(QByteArrayView bytes)
{
    // EVP_EncodeBlock writes a terminating NUL, which QByteArray has room for
    // except in its shared empty state.
    if (bytes.isEmpty())
        return QByteArray();
    // Each started group of 3 bytes becomes 4 characters, so 4 bytes give 4 * (6 / 3) = 8.
    QByteArray out(4 * ((bytes.size() + 2) / 3), Qt::Uninitialized);
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  int(bytes.size()));
    out.truncate(n);
    return out;
}

QByteArray base64Decode(QByteArrayView text)
{
    // EVP_DecodeBlock is lenient about blanks and stray padding, so the
    // alphabet and the padding are checked here first.
    qsizetype dataLen = text.size();
    while (dataLen > 0 && text[dataLen - 1] == '=')
        --dataLen;
    const qsizetype padding = text.size() - dataLen;
    // One leftover character carries just 6 bits, less than a byte, so it is refused. Padding that
    // is present must complete a group of four: "QQ" and "QQ==" pass, "QQ=" does not.
    bool ok = padding <= 2 && dataLen % 4 != 1 && (padding == 0 || text.size() % 4 == 0);
    for (qsizetype i = 0; ok && i < dataLen; ++i) {
        const char c = text[i];
        ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
             || c == '/';
    }
    if (!ok)
        throw FormatError(QStringLiteral("invalid base64 text"));
    QByteArray padded = text.first(dataLen).toByteArray();
    while (padded.size() % 4 != 0)
        padded.append('=');
    const qsizetype pad = padded.size() - dataLen;
    QByteArray out(padded.size() / 4 * 3, Qt::Uninitialized);
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(padded.constData()),
                                  int(padded.size()));
    if (n < 0)
        throw FormatError(QStringLiteral("invalid base64 text"));
    // EVP_DecodeBlock counts padding as decoded zero bytes: "QQ==" gives n = 3, and taking off pad
    // = 2 leaves the one real byte.
    out.truncate(n - pad);
    return out;
}

QByteArray sha256(QByteArrayView bytes)
{
    QByteArray out(32, Qt::Uninitialized);
    unsigned int len = 0;
    EVP_Digest(bytes.data(), size_t(bytes.size()), reinterpret_cast<unsigned char*>(out.data()), &len,
               EVP_sha256(), nullptr);
    return out;
}

} // namespace einvoice
