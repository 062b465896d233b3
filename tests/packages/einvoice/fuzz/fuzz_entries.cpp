#include "fuzz_entries.h"

#include "einvoice/c14n.h"
#include "einvoice/cert_info.h"
#include "einvoice/codec.h"
#include "einvoice/der.h"
#include "einvoice/errors.h"
#include "einvoice/invoice_signer.h"
#include "einvoice/keys.h"
#include "einvoice/qr_data.h"

namespace einvoice::fuzz {

namespace {

void walk(const Asn1& e)
{
    if (e.tag == 0x06)
        oidToString(e.content());
    for (const Asn1& c : e.children)
        walk(c);
}

} // namespace

void derInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        walk(parseDer(bytes));
    } catch (const EInvoiceError&) {
    }
    try {
        parseCertificate(QString::fromLatin1(base64Encode(bytes)));
    } catch (const EInvoiceError&) {
    }
}

void pemInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        dePem(text);
    } catch (const EInvoiceError&) {
    }
    try {
        readPrivateKey(text);
    } catch (const EInvoiceError&) {
    }
    try {
        parseCertificate(text);
    } catch (const EInvoiceError&) {
    }
}

void xmlInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const XmlDocument doc = parseXml(text);
        invoiceHashOfDoc(doc);
        qrFieldsFromDoc(doc);
    } catch (const EInvoiceError&) {
    }
}

} // namespace einvoice::fuzz
