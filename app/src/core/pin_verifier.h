#pragma once

#include <QByteArray>
#include <QString>

namespace pos {

// Offline PIN checks. A verifier is "pbkdf2$<iterations>$<salt b64>$<key b64>":
// PBKDF2-HMAC-SHA256 of the PIN's UTF-8 bytes with a random 16-byte salt,
// 60000 iterations and a 32-byte key. The PIN itself is never stored.

// Iterations of verifiers made here.
inline constexpr int kPinVerifierIterations = 60000;
// Verifiers that ask for more work than this are refused, so a damaged or
// hostile verifier cannot hold the till's event loop for minutes.
inline constexpr qint64 kPinVerifierMaxIterations = 600000;
inline constexpr qsizetype kPinVerifierMaxKeyBytes = 64;

// A fresh verifier with a new random salt. Throws StateError when the
// random source fails.
QString makePinVerifier(const QString& pin);

// Whether the PIN matches the verifier; the comparison takes the same time
// wherever the keys differ. False for a verifier with the wrong number of
// fields, another tag, an iteration count that is not a positive integer
// (or above the cap), or an empty or oversized key. Throws FormatError when
// the salt or key field is not valid base64.
bool checkPinVerifier(const QString& verifier, const QString& pin);

// PBKDF2 with HMAC-SHA256 (RFC 8018). Throws ArgumentError for iterations
// below 1 or a negative length.
QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int keyLength);

} // namespace pos
