/*
 * Handles secp256k1 keys and ECDSA signatures: it generates, reads and writes keys, and signs and
 * verifies messages. A private key travels as a big-endian number; before signing or deriving a
 * public key, secretKey brings it to the library's form and checks its range. Reading a PEM checks
 * structure and a named curve, but leaves the range to that later step. The functions share one
 * library context, created on first use. Private-key failures throw, while verification answers
 * false for malformed keys and signatures.
 */
#include "einvoice/keys.h"

#include "einvoice/codec.h"
#include "einvoice/errors.h"

#include <openssl/rand.h>
#include <secp256k1.h>

namespace einvoice {

namespace {

const QString kSecp256k1 = QStringLiteral("1.3.132.0.10");
const QString kEcPublicKey = QStringLiteral("1.2.840.10045.2.1");

// One context for the process; read-only after creation, as the library
// allows for signing and verifying.
const secp256k1_context* context()
{
    static secp256k1_context* ctx = [] {
        secp256k1_context* c = secp256k1_context_create(SECP256K1_CONTEXT_SIGN | SECP256K1_CONTEXT_VERIFY);
        unsigned char seed[32];
        // Randomisation only hardens against side channels; without it the
        // results are the same.
        if (RAND_bytes(seed, sizeof seed) == 1)
            [[maybe_unused]] const int randomized = secp256k1_context_randomize(c, seed);
        return c;
    }();
    return ctx;
}

// The library reads exactly 32 bytes through the pointer, so a longer number is refused before the
// conversion. The library check then refuses zero and values not below the group order.
QByteArray secretKey(QByteArrayView d)
{
    const QByteArray m = bytesToBigInt(d);
    if (m.size() > 32)
        throw FormatError(QStringLiteral("private key out of range"));
    const QByteArray key = bigIntToBytes(m);
    if (!secp256k1_ec_seckey_verify(context(), reinterpret_cast<const unsigned char*>(key.constData())))
        throw FormatError(QStringLiteral("private key out of range"));
    return key;
}

bool isOid(const Asn1& e, const QString& dotted)
{
    // The tag (0x06, OBJECT IDENTIFIER) is tested first, so the content of another element is
    // never decoded as an identifier.
    return e.tag == 0x06 && oidToString(e.content()) == dotted;
}

// Expects a version, then the private number as an OCTET STRING (0x04). The optional element with
// tag 0xA0 names the curve: another curve is refused, while a key without that element is
// accepted.
BigBytes readSec1(const Asn1& der)
{
    if (der.children.size() < 2 || der.children[1].tag != 0x04)
        throw FormatError(QStringLiteral("not an EC private key"));
    for (const Asn1& child : der.children) {
        if (child.tag == 0xA0 && !child.children.empty() && !isOid(child.children[0], kSecp256k1))
            throw FormatError(QStringLiteral("private key is not secp256k1"));
    }
    return bytesToBigInt(der.children[1].content());
}

} // namespace

QByteArray publicKeyOf(QByteArrayView d)
{
    const QByteArray key = secretKey(d);
    secp256k1_pubkey pub;
    if (!secp256k1_ec_pubkey_create(context(), &pub, reinterpret_cast<const unsigned char*>(key.constData())))
        throw FormatError(QStringLiteral("private key out of range"));
    // The uncompressed form is 0x04 followed by X and Y: 1 + 32 + 32 = 65 bytes. `len` tells the
    // library the room available and must be set before the call.
    QByteArray out(65, Qt::Uninitialized);
    size_t len = 65;
    secp256k1_ec_pubkey_serialize(context(), reinterpret_cast<unsigned char*>(out.data()), &len, &pub,
                                  SECP256K1_EC_UNCOMPRESSED);
    return out;
}

QByteArray spkiDer(QByteArrayView point)
{
    return seq({seq({oid(kEcPublicKey), oid(kSecp256k1)}), bitString(point)});
}

QString sec1Pem(QByteArrayView d)
{
    // publicKeyOf also checks the range of d, so a bad number throws here and no PEM text is made.
    const QByteArray der = seq({intBytes(qint64(1)), octet(bigIntToBytes(bytesToBigInt(d))), ctx(0, {oid(kSecp256k1)}),
                                ctx(1, {bitString(publicKeyOf(d))})});
    return pem(QStringLiteral("EC PRIVATE KEY"), der);
}

KeyPair keyPairFromPrivate(QByteArrayView d)
{
    return KeyPair{sec1Pem(d), pem(QStringLiteral("PUBLIC KEY"), spkiDer(publicKeyOf(d)))};
}

KeyPair generateKeyPair()
{
    QByteArray d(32, Qt::Uninitialized);
    for (;;) {
        // A failing random source throws instead of looping, because the buffer would then hold no
        // usable random bytes.
        if (RAND_bytes(reinterpret_cast<unsigned char*>(d.data()), 32) != 1)
            throw StateError(QStringLiteral("secure random source unavailable"));
        // Zero or a value not below the group order is drawn again.
        if (secp256k1_ec_seckey_verify(context(), reinterpret_cast<const unsigned char*>(d.constData())))
            break;
    }
    return keyPairFromPrivate(d);
}

BigBytes readPrivateKey(const QString& pemText)
{
    const QByteArray bytes = dePem(pemText);
    const Asn1 outer = parseDer(bytes);
    // Tells the two layouts apart by the second element: PKCS#8 has the algorithm SEQUENCE (0x30)
    // there and the wrapped key third, whereas SEC1 has the private number itself (0x04).
    if (outer.children.size() >= 3 && outer.children[1].tag == 0x30 && outer.children[2].tag == 0x04) {
        const Asn1& algorithm = outer.children[1];
        if (algorithm.children.size() >= 2 && !isOid(algorithm.children[1], kSecp256k1))
            throw FormatError(QStringLiteral("private key is not secp256k1"));
        // Kept in a local so that the bytes outlive the tree parsed from them while readSec1 reads
        // it.
        const QByteArray inner = outer.children[2].content().toByteArray();
        return readSec1(parseDer(inner));
    }
    return readSec1(outer);
}

// Takes the message itself, not its digest. The same key and message give the same signature,
// since the nonce is derived from them.
QByteArray ecdsaSign(QByteArrayView d, QByteArrayView message)
{
    const QByteArray key = secretKey(d);
    const QByteArray e = sha256(message);
    secp256k1_ecdsa_signature sig;
    // The default nonce function is RFC 6979 with HMAC-SHA256; the library
    // always returns the low-S form.
    if (!secp256k1_ecdsa_sign(context(), &sig, reinterpret_cast<const unsigned char*>(e.constData()),
                              reinterpret_cast<const unsigned char*>(key.constData()), secp256k1_nonce_function_rfc6979,
                              nullptr)) {
        throw FormatError(QStringLiteral("private key out of range"));
    }
    unsigned char compact[64];
    secp256k1_ecdsa_signature_serialize_compact(context(), compact, &sig);
    const QByteArrayView rs(reinterpret_cast<const char*>(compact), 64);
    // The compact form is r then s, 32 bytes each; DER wants them as two INTEGERs in a SEQUENCE.
    return seq({intBytes(rs.first(32)), intBytes(rs.sliced(32))});
}

bool ecdsaVerify(QByteArrayView publicKey, QByteArrayView message, QByteArrayView derSignature)
{
    QByteArray point = publicKey.toByteArray();
    // The length tells a bare point from a DER key: points have 33 or 65 bytes, while a
    // SubjectPublicKeyInfo for this curve has 56 or 88.
    if (point.size() != 65 && point.size() != 33) {
        try {
            const Asn1 spki = parseDer(point);
            if (spki.children.size() < 2 || spki.children[1].tag != 0x03 || spki.children[1].content().isEmpty())
                return false;
            // The first content byte of a BIT STRING counts unused bits and is not part of the
            // point.
            point = spki.children[1].content().sliced(1).toByteArray();
        } catch (const EInvoiceError&) {
            return false;
        }
    }
    secp256k1_pubkey pub;
    if (!secp256k1_ec_pubkey_parse(context(), &pub, reinterpret_cast<const unsigned char*>(point.constData()),
                                   size_t(point.size()))) {
        return false;
    }
    secp256k1_ecdsa_signature sig;
    if (!secp256k1_ecdsa_signature_parse_der(context(), &sig,
                                             reinterpret_cast<const unsigned char*>(derSignature.data()),
                                             size_t(derSignature.size()))) {
        return false;
    }
    // The library verifies only low-S signatures. Without this step a valid signature from a
    // signer that does not normalise s could be refused.
    secp256k1_ecdsa_signature_normalize(context(), &sig, &sig);
    const QByteArray e = sha256(message);
    return secp256k1_ecdsa_verify(context(), &sig, reinterpret_cast<const unsigned char*>(e.constData()), &pub) == 1;
}

} // namespace einvoice
