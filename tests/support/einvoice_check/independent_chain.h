#pragma once

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <optional>

namespace pos::test {

// What a check of a signed invoice may also compare against (none: not
// compared).
struct ChainExpectation {
    std::optional<QString> invoiceHash = std::nullopt; // the hash the signer reported
    std::optional<QString> qr = std::nullopt;          // the QR text the signer reported
    bool simplified = true;             // a QR with tags 1 to 9 must be in the XML
};

// Checks a signed invoice (its UTF-8 text) with tools that share no code
// with the till, as the tax authority's rules describe the result:
//   - the invoice hash: xsltproc removes the signature extension, every
//     cac:Signature, the QR reference and comments; `xmllint --c14n11` makes
//     the canonical form; `openssl dgst -sha256` hashes it; the base64 of
//     that must equal the signed digest (and the expected hash);
//   - the signature value verifies with `openssl dgst -verify` over the 32
//     hash bytes against the public key of the embedded certificate;
//   - the certificate digest is base64 of the hex SHA-256 of the embedded
//     certificate's base64 text;
//   - the QR's TLV tags, decoded, equal the XML's seller name, VAT number,
//     issue date and time, payable amount, VAT total, hash and signature, the
//     certificate's public key (tag 8), and tag 9 is present.
// Values are read with `xmllint --xpath` by local name.
::testing::AssertionResult passesIndependentChain(const QByteArray& signedXml, const ChainExpectation& expect = {});

// Whether xsltproc, xmllint and openssl can be run here.
bool independentToolsAvailable();

} // namespace pos::test
