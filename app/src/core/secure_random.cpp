/*
 * Fills a byte array from OpenSSL's random generator and throws unless the call reports success;
 * zero bytes skip the call.
 */
#include "core/secure_random.h"

#include "core/errors.h"

#include <openssl/rand.h>

namespace pos {

QByteArray secureRandomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1)
        throw StateError(QStringLiteral("the secure random source failed"));
    return bytes;
}

} // namespace pos
