#include "einvoice/der.h"

#include "einvoice/errors.h"

#include <gtest/gtest.h>

namespace einvoice {
namespace {

QByteArray hex(const char* h)
{
    return QByteArray::fromHex(h);
}

TEST(DerTest, Encoders)
{
    EXPECT_EQ(detail::derLength(127), hex("7f"));
    EXPECT_EQ(detail::derLength(128), hex("8180"));
    EXPECT_EQ(detail::derLength(256), hex("820100"));
    EXPECT_EQ(intBytes(qint64(0)), hex("020100"));
    EXPECT_EQ(intBytes(qint64(127)), hex("02017f"));
    EXPECT_EQ(intBytes(qint64(128)), hex("02020080"));
    EXPECT_EQ(intBytes(QByteArrayView(hex("0000ff"))), hex("020200ff"));
    try {
        intBytes(qint64(-1));
        ADD_FAILURE() << "accepted";
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.message(), "negative INTEGER");
    }
    EXPECT_EQ(oid("1.3.132.0.10"), hex("06052b8104000a"));
    EXPECT_EQ(oid("1.2.840.10045.2.1"), hex("06072a8648ce3d0201"));
    EXPECT_THROW(oid("1.x"), ArgumentError);
    EXPECT_EQ(bitString(hex("ab")), hex("030200ab"));
    EXPECT_EQ(set({hex("0201ff"), hex("020101")}), hex("31060201ff020101")); // not sorted
    EXPECT_EQ(ctx(1, {hex("0500")}), hex("a1020500"));
    EXPECT_EQ(printable("SA"), hex("13025341"));
    EXPECT_EQ(bigIntToBytes(hex("01")).size(), 32);
    EXPECT_EQ(bigIntToBytes(QByteArray(40, '\x11')), QByteArray(32, '\x11'));
}

TEST(DerTest, PemLayout)
{
    const QString one = pem("X", QByteArray(48, 'a'));
    EXPECT_EQ(one.count(u'\n'), 3);
    EXPECT_TRUE(one.startsWith("-----BEGIN X-----\n"));
    EXPECT_TRUE(one.endsWith("\n-----END X-----\n"));
    const QStringList lines = pem("X", QByteArray(49, 'a')).split(u'\n');
    EXPECT_EQ(lines[1].size(), 64);
    EXPECT_EQ(lines[2].size(), 4);
    EXPECT_EQ(dePem(pem("X", hex("3000"))), hex("3000"));
    EXPECT_EQ(pem("X", QByteArray()), "-----BEGIN X-----\n\n-----END X-----\n");
    EXPECT_TRUE(dePem(pem("X", QByteArray())).isEmpty());
    EXPECT_EQ(dePem("-----BEGIN EC PRIVATE KEY-----\nMAA=\n-----END OTHER-----\n"), hex("3000"));
    EXPECT_EQ(dePem("MA\nA=\n"), hex("3000"));
    EXPECT_THROW(dePem("-----BEGIN X-----\n*not base64*\n-----END X-----"), FormatError);
}

TEST(DerTest, DecodesTreesAndOids)
{
    const Asn1 e = parseDer(hex("3008020101a003020102"));
    EXPECT_EQ(e.tag, 0x30);
    ASSERT_EQ(e.children.size(), 2u);
    EXPECT_EQ(e.children[0].content(), hex("01"));
    EXPECT_EQ(e.children[1].children[0].encoding(), hex("020102"));
    EXPECT_EQ(e.end, 10);
    const Asn1 empty = parseDer(hex("0400"));
    EXPECT_TRUE(empty.content().isEmpty());
    EXPECT_TRUE(empty.children.empty());
    EXPECT_FALSE(empty.constructed);
    EXPECT_EQ(oidToString(hex("2b8104000a")), "1.3.132.0.10");
    EXPECT_EQ(oidToString(hex("550403")), "2.5.4.3");
    EXPECT_EQ(oidToString(hex("8837")), "2.999");
    EXPECT_EQ(bigIntToDecimal(bytesToBigInt(hex("0000010000"))), "65536");
    EXPECT_EQ(bigIntToDecimal(QByteArray()), "0");
    const QByteArray long1 = hex("048180") + QByteArray(128, 'x');
    EXPECT_EQ(parseDer(long1).content().size(), 128);
}

TEST(DerTest, MalformedInputIsAFormatErrorNeverARead)
{
    struct Case
    {
        const char* name;
        const char* hex;
        const char* message;
    };
    const Case cases[] = {
        {"indefinite", "3080", "unsupported DER length"},
        {"five_length_bytes", "30850000000001", "unsupported DER length"},
        {"declared_beyond_input", "30050201", "truncated DER"},
        {"empty", "", "truncated DER"},
        {"tag_only", "30", "truncated DER"},
        {"length_bytes_missing", "3082", "truncated DER"},
        {"huge_length", "3084ffffffff", "truncated DER"},
        // The child claims more than its parent holds, though the input has it.
        {"child_past_parent", "30030203010203", "truncated DER"},
        {"child_header_past_parent", "3001020000", "truncated DER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            parseDer(hex(c.hex));
            ADD_FAILURE() << "accepted";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    QByteArray deep;
    for (int i = 0; i < 200; ++i)
        deep = tlv(0x30, deep);
    EXPECT_THROW(parseDer(deep), FormatError);
    EXPECT_THROW(oidToString(hex("ffffffffffffffffffff7f")), FormatError);
}

} // namespace
} // namespace einvoice
