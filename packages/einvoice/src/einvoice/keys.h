#pragma once

#include "einvoice/der.h"

#include <QByteArray>
#include <QString>

namespace einvoice {

// The device's secp256k1 keys. A private key d is an unsigned big-endian
// magnitude; a public key is the 65-byte uncompressed point 0x04 || X || Y.
struct KeyPair
{
    QString privateKeyPem; // SEC1 "EC PRIVATE KEY"
    QString publicKeyPem;  // SubjectPublicKeyInfo "PUBLIC KEY"
};

// A fresh key from the secure random source.
KeyPair generateKeyPair();
KeyPair keyPairFromPrivate(QByteArrayView d);
QString sec1Pem(QByteArrayView d);
// d·G; throws FormatError "private key out of range" unless 0 < d < n.
QByteArray publicKeyOf(QByteArrayView d);
// SEQUENCE { SEQUENCE { ecPublicKey, secp256k1 }, BIT STRING point } (88 bytes).
QByteArray spkiDer(QByteArrayView point);

// Reads d from a SEC1 or PKCS#8 PEM (or bare base64 DER). Throws FormatError
// "private key is not secp256k1", "not an EC private key", or the DER/base64
// errors. d is not range-checked here.
BigBytes readPrivateKey(const QString& pemText);

// ECDSA over SHA-256 of `message` with an RFC 6979 nonce and low S, as DER
// SEQUENCE { r, s }. The same key and message always give the same bytes.
QByteArray ecdsaSign(QByteArrayView d, QByteArrayView message);

// Checks a DER ECDSA signature over SHA-256 of `message` against a public
// key given as a 65-byte point or a SubjectPublicKeyInfo. High-S signatures
// are accepted. Malformed keys or signatures verify as false.
bool ecdsaVerify(QByteArrayView publicKey, QByteArrayView message, QByteArrayView derSignature);

} // namespace einvoice
