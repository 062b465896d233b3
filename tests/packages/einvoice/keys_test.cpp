#include "einvoice/keys.h"

#include "einvoice/codec.h"
#include "einvoice/errors.h"
#include "support.h"

#include <gtest/gtest.h>

namespace einvoice {
namespace {

// n / 2 of secp256k1.
const QByteArray kHalfOrder = QByteArray::fromHex("7fffffffffffffffffffffffffffffff5d576e7357a4501ddfe92f46681b20a0");

TEST(KeysTest, GeneratedPairHasTheExpectedShape)
{
    const KeyPair pair = generateKeyPair();
    const QByteArray spki = dePem(pair.publicKeyPem);
    ASSERT_EQ(spki.size(), 88);
    EXPECT_TRUE(spki.startsWith(QByteArray::fromHex("3056301006072a8648ce3d020106052b8104000a034200 04")));
    EXPECT_TRUE(pair.publicKeyPem.startsWith("-----BEGIN PUBLIC KEY-----\n"));
    EXPECT_TRUE(pair.privateKeyPem.startsWith("-----BEGIN EC PRIVATE KEY-----\n"));
    EXPECT_EQ(dePem(pair.privateKeyPem).size(), 118);
    const BigBytes d = readPrivateKey(pair.privateKeyPem);
    EXPECT_EQ(keyPairFromPrivate(d).publicKeyPem, pair.publicKeyPem);
    EXPECT_NE(generateKeyPair().privateKeyPem, pair.privateKeyPem);
}

TEST(KeysTest, SignaturesAreDeterministicLowSAndVerify)
{
    const BigBytes d = readPrivateKey(generateKeyPair().privateKeyPem);
    const QByteArray point = publicKeyOf(d);
    for (int i = 0; i < 20; ++i) {
        const QByteArray message = "message " + QByteArray::number(i);
        const QByteArray sig = ecdsaSign(d, message);
        EXPECT_EQ(ecdsaSign(d, message), sig);
        EXPECT_LE(sig.size(), 72);
        const Asn1 rs = parseDer(sig);
        ASSERT_EQ(rs.children.size(), 2u);
        const QByteArray s = bigIntToBytes(bytesToBigInt(rs.children[1].content()));
        EXPECT_LE(s, kHalfOrder);
        EXPECT_TRUE(ecdsaVerify(point, message, sig));
        EXPECT_TRUE(ecdsaVerify(spkiDer(point), message, sig));
        EXPECT_FALSE(ecdsaVerify(point, message + "!", sig));
    }
    EXPECT_FALSE(ecdsaVerify(point, "x", "garbage"));
    EXPECT_FALSE(ecdsaVerify("garbage", "x", ecdsaSign(d, "x")));
}

// n of secp256k1.
const QByteArray kOrder = QByteArray::fromHex("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141");

// a − b of two 32-byte big-endian magnitudes, a >= b.
QByteArray minus(const QByteArray& a, const QByteArray& b)
{
    QByteArray out(32, '\0');
    int borrow = 0;
    for (int i = 31; i >= 0; --i) {
        int v = quint8(a[i]) - quint8(b[i]) - borrow;
        borrow = v < 0 ? 1 : 0;
        out[i] = char(v + 256 * borrow);
    }
    return out;
}

// (r, n − s) is the same signature in its high-S form; other signers send it
// that way, so the verifier takes it as the low-S one.
TEST(KeysTest, HighSFormOfASignatureVerifies)
{
    const QByteArray d = QByteArray::fromHex("01");
    const QByteArray point = publicKeyOf(d);
    const QByteArray message = "high s";
    const Asn1 rs = parseDer(ecdsaSign(d, message));
    ASSERT_EQ(rs.children.size(), 2u);
    const QByteArray r = bytesToBigInt(rs.children[0].content());
    const QByteArray highS = minus(kOrder, bigIntToBytes(bytesToBigInt(rs.children[1].content())));
    ASSERT_GT(highS, kHalfOrder);
    const QByteArray high = seq({intBytes(QByteArrayView(r)), intBytes(QByteArrayView(bytesToBigInt(highS)))});
    EXPECT_TRUE(ecdsaVerify(point, message, high));
    EXPECT_TRUE(ecdsaVerify(spkiDer(point), message, high));
    EXPECT_FALSE(ecdsaVerify(point, message + "!", high));
}

TEST(KeysTest, RfcNonceGivesTheKnownSignature)
{
    // Private key 1 over the message "Satoshi Nakamoto" (a widely published
    // RFC 6979 secp256k1 test value, low-S).
    const QByteArray d = QByteArray::fromHex("01");
    const QByteArray sig = ecdsaSign(d, "Satoshi Nakamoto");
    EXPECT_EQ(sig.toHex(), "3045022100934b1ea10a4b3c1757e2b0c017d0b6143ce3c9a7e6a4a49860d7a6ab210ee3d802202442ce9d2b916064108014783e923ec36b49743e2ffa1c4496f01a512aafd9e5");
}

TEST(KeysTest, ReadsSec1AndPkcs8)
{
    EINVOICE_REQUIRE_VECTORS(dir);
    const BigBytes fromSec1 = readPrivateKey(test::readText(dir + "/sdk-3.4/private_key_sec1.pem"));
    const BigBytes fromPkcs8 =
        readPrivateKey(QString::fromLatin1(base64Encode(test::readFile(dir + "/sdk-3.4/private_key_pkcs8.der"))));
    EXPECT_EQ(fromSec1, fromPkcs8);
    EXPECT_EQ(readPrivateKey(sec1Pem(fromSec1)), fromSec1);
    EXPECT_EQ(readPrivateKey(test::readText(dir + "/sdk-3.2.7/ec-secp256k1-priv-key.pem.as-shipped")).size(), 32);
}

TEST(KeysTest, RejectsOtherKeys)
{
    const QByteArray d(32, '\x01');
    const QByteArray k1 = oid("1.3.132.0.10");
    const QByteArray p256 = oid("1.2.840.10045.3.1.7");
    const auto pemOf = [](const QByteArray& der) { return pem("PRIVATE KEY", der); };
    const QByteArray sec1Other = seq({intBytes(qint64(1)), octet(d), ctx(0, {p256})});
    const QByteArray pkcs8Other = seq({intBytes(qint64(0)), seq({oid("1.2.840.10045.2.1"), p256}),
                                       octet(seq({intBytes(qint64(1)), octet(d)}))});
    struct Case
    {
        const char* name;
        QByteArray der;
        const char* message;
    };
    const Case cases[] = {
        {"sec1_other_curve", sec1Other, "private key is not secp256k1"},
        {"pkcs8_other_curve", pkcs8Other, "private key is not secp256k1"},
        {"not_a_key", seq({intBytes(qint64(1))}), "not an EC private key"},
        {"second_not_octets", seq({intBytes(qint64(1)), intBytes(qint64(2))}), "not an EC private key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            readPrivateKey(pemOf(c.der));
            ADD_FAILURE() << "accepted";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // SEC1 with the right curve reads.
    EXPECT_EQ(readPrivateKey(pemOf(seq({intBytes(qint64(1)), octet(d), ctx(0, {k1})}))), d);
    // A key out of range reads but cannot sign.
    const QByteArray zero = readPrivateKey(pemOf(seq({intBytes(qint64(1)), octet(QByteArray(32, '\0'))})));
    EXPECT_THROW(ecdsaSign(zero, "x"), FormatError);
    EXPECT_THROW(ecdsaSign(QByteArray(33, '\x7f'), "x"), FormatError);
}

} // namespace
} // namespace einvoice
