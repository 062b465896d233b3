// The e-invoicing onboarding paths: start (compliance certificate and
// samples) and complete (checks the signed samples, then the production
// certificate). The samples are checked without the till's own code: the
// canonical form is libxml2's C14N 1.1 and the signature is verified with
// OpenSSL against the certificate this office issued.
#include "fake_back_office/fake_back_office.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <utility>

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

namespace pos::test {

namespace {

// Elements are matched by these namespace URIs and not by prefix, so a document may choose its own
// prefixes.
const char* kExt = "urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2";
const char* kCac = "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2";
const char* kCbc = "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2";

std::string s(const QString& text) { return text.toStdString(); }

QString text(const Json& body, const char* key)
{
    if (!body.is_object())
        return {};
    auto it = body.find(key);
    if (it == body.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

bool isElement(const xmlNode* n, const char* ns, const char* name)
{
    // An element without a namespace has a null ns and never matches.
    return n && n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST name) && n->ns
           && xmlStrEqual(n->ns->href, BAD_CAST ns);
}

// Names the subtrees left out of the invoice hash: the extensions, the signature element and the
// QR reference. The signature is made over the hash, so it cannot be part of the hash's own input.
// An AdditionalDocumentReference with another ID stays in.
bool excluded(const xmlNode* n)
{
    if (isElement(n, kExt, "UBLExtensions") || isElement(n, kCac, "Signature"))
        return true;
    if (isElement(n, kCac, "AdditionalDocumentReference")) {
        for (const xmlNode* c = n->children; c; c = c->next) {
            if (isElement(c, kCbc, "ID")) {
                // The content is an allocated copy, so it is freed before the decision is acted
                // on. The comparison is exact, with no trimming.
                xmlChar* content = xmlNodeGetContent(c);
                const bool qr = content && xmlStrEqual(content, BAD_CAST "QR");
                xmlFree(content);
                if (qr)
                    return true;
            }
        }
    }
    return false;
}

// Called by the canonicalizer for each node; 1 keeps the node and 0 drops it. Dropping an element
// does not drop what is inside it, so each node has to look up through its ancestors for an
// excluded one.
int visible(void*, xmlNodePtr node, xmlNodePtr parent)
{
    // A namespace declaration is really an xmlNs cast to a node and has no usable parent field, so
    // the walk starts from the element that libxml2 passes as parent.
    const xmlNode* n = node->type == XML_NAMESPACE_DECL ? parent : node;
    for (; n; n = n->parent) {
        if (n->type == XML_ELEMENT_NODE && excluded(n))
            return 0;
    }
    return 1;
}

QByteArray canonicalHash(xmlDocPtr doc)
{
    xmlOutputBufferPtr buffer = xmlAllocOutputBuffer(nullptr);
    // No inclusive-prefix list is given, and the 0 leaves comments out, so adding a comment to a
    // document does not change its hash.
    const int written = xmlC14NExecute(doc, visible, nullptr, XML_C14N_1_1, nullptr, 0, buffer);
    QByteArray canonical;
    // The content belongs to the buffer, so it is copied before the buffer is closed.
    if (written >= 0)
        canonical = QByteArray(reinterpret_cast<const char*>(xmlOutputBufferGetContent(buffer)), int(xmlOutputBufferGetSize(buffer)));
    xmlOutputBufferClose(buffer);
    // Base64 of the 32 raw digest bytes, 44 characters, and not of their hex form.
    return QCryptographicHash::hash(canonical, QCryptographicHash::Sha256).toBase64();
}

QString xpathText(xmlXPathContextPtr ctx, const char* path)
{
    xmlXPathObjectPtr found = xmlXPathEvalExpression(BAD_CAST path, ctx);
    QString out;
    // Only the first match counts, and no match gives an empty string, so an absent element looks
    // the same as an empty one. Surrounding whitespace is trimmed, inner line breaks are not.
    if (found && found->nodesetval && found->nodesetval->nodeNr > 0) {
        xmlChar* content = xmlNodeGetContent(found->nodesetval->nodeTab[0]);
        out = QString::fromUtf8(reinterpret_cast<const char*>(content)).trimmed();
        xmlFree(content);
    }
    xmlXPathFreeObject(found);
    return out;
}

// What the tax authority checks of a signed sample, in the small: the hash
// of the canonical form, the signature over it, the certificate, and a QR
// exactly on simplified documents.
QStringList checkDocument(const Json& doc, const QString& certificate)
{
    QStringList errors;
    const QByteArray xml = QByteArray::fromBase64(QByteArray::fromStdString(s(text(doc, "xml"))));
    // The parser is told to stay off the network and to print nothing; a bad document shows only
    // as a null result. The encoding is fixed to UTF-8 whatever the document declares.
    xmlDocPtr parsed = xmlReadMemory(xml.constData(), int(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // Nothing else can be checked without a tree, so this is the only error returned on its own.
    // The later checks all run and add up.
    if (!parsed)
        return {QStringLiteral("XML is not well-formed")};
    const QByteArray hash = canonicalHash(parsed);
    xmlXPathContextPtr ctx = xmlXPathNewContext(parsed);
    // These prefixes serve the expressions below only and need not be the ones used in the
    // document.
    xmlXPathRegisterNs(ctx, BAD_CAST "ds", BAD_CAST "http://www.w3.org/2000/09/xmldsig#");
    xmlXPathRegisterNs(ctx, BAD_CAST "cbc", BAD_CAST kCbc);
    xmlXPathRegisterNs(ctx, BAD_CAST "cac", BAD_CAST kCac);
    xmlXPathRegisterNs(ctx, BAD_CAST "inv", BAD_CAST "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2");
    const QString digest = xpathText(ctx, "//ds:Reference[@Id='invoiceSignedData']/ds:DigestValue");
    const QString signature = xpathText(ctx, "//ds:SignatureValue");
    const QString embedded = xpathText(ctx, "//ds:X509Certificate");
    const QString typeName = xpathText(ctx, "/inv:Invoice/cbc:InvoiceTypeCode/@name");
    const QString qr = xpathText(ctx, "/inv:Invoice/cac:AdditionalDocumentReference[cbc:ID='QR']/cac:Attachment/cbc:EmbeddedDocumentBinaryObject");
    const QString uuid = xpathText(ctx, "/inv:Invoice/cbc:UUID");
    // The context refers to the document, so it goes first. The values read above are copies and
    // stay usable after both are freed.
    xmlXPathFreeContext(ctx);
    xmlFreeDoc(parsed);

    // The recomputed hash is compared twice: here with the one sent beside the document, then with
    // the one inside its signature block.
    if (QString::fromLatin1(hash) != text(doc, "invoiceHash"))
        errors << QStringLiteral("invoice hash does not match the document");
    if (digest.toLatin1() != hash)
        errors << QStringLiteral("signed digest does not match the document");
    // A plain text comparison, so the embedded certificate must be the same base64 without line
    // breaks.
    if (embedded != certificate)
        errors << QStringLiteral("signed with another certificate");
    // The signed message is the 32 raw hash bytes, and verify() applies SHA-256 to them again. The
    // signature is therefore over the hash of the hash, not over the canonical XML directly.
    if (!FakeEInvoiceAuthority::verify(certificate, QByteArray::fromBase64(hash), QByteArray::fromBase64(signature.toLatin1())))
        errors << QStringLiteral("signature does not verify");
    // Both sides are booleans, and equal means wrong: "0200000" without a QR gives true == true,
    // and "0100000" with a QR gives false == false. The other two combinations pass.
    if (typeName.startsWith(QStringLiteral("02")) == qr.isEmpty())
        errors << QStringLiteral("QR code missing or not expected");
    if (uuid != text(doc, "uuid"))
        errors << QStringLiteral("uuid does not match the document");
    return errors;
}

Json sellerOf(const FakeTenant* tenant)
{
    // With no tenant, fixed values fill the name and numbers, so samples can still be built. The
    // address is the same in either case.
    return Json{{"name", s(tenant ? tenant->nameAr : QStringLiteral("منشأة"))},
                {"vatNumber", s(tenant ? tenant->vatNumber : QStringLiteral("399999999900003"))},
                {"otherId", {{"scheme", "CRN"}, {"value", s(tenant ? tenant->crNumber : QStringLiteral("1010010000"))}}},
                {"address",
                 {{"street", "King Fahd Road"}, {"buildingNumber", "1234"}, {"district", "Al Olaya"}, {"city", "Riyadh"},
                  {"postalCode", "12211"}, {"country", "SA"}}}};
}

// A simplified invoice, credit note and debit note, as the tax authority's
// compliance step asks of a simplified-only unit.
QList<Json> defaultSamples(const FakeTenant* tenant)
{
    QList<Json> out;
    const char* pih = "NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ==";
    const struct { const char* typeCode; const char* uuid; } kinds[] = {
        {"388", "3cf5ee18-ee25-44ea-a444-2c37ba7f28be"},
        {"381", "4a2d1d0e-8c2f-4f55-9f43-1b0d6e5a9c11"},
        {"383", "5b3e2e1f-9d30-4066-a054-2c1e7f6bad22"},
    };
    int icv = 1;
    for (const auto& kind : kinds) {
        Json m;
        // Uses the counter before it is raised a few lines below, so the first sample is
        // "SME00001" with icv 1 and the third "SME00003" with icv 3.
        m["number"] = "SME0000" + std::to_string(icv);
        m["uuid"] = kind.uuid;
        m["issueDate"] = "2024-03-01";
        m["issueTime"] = "10:05:00";
        m["typeCode"] = kind.typeCode;
        m["subtype"] = "02";
        m["currency"] = "SAR";
        m["icv"] = icv++;
        m["pih"] = pih;
        m["seller"] = sellerOf(tenant);
        // Compared as std::string because != on two char pointers would compare addresses. The two
        // notes refer back to SME00001, the number of the invoice made first in this loop.
        if (std::string(kind.typeCode) != "388") {
            m["billingReference"] = {{"number", "SME00001"}, {"issueDate", "2024-03-01"}};
            m["reason"] = "Returned goods";
        }
        m["paymentMeans"] = Json::array({{{"code", "10"}}});
        // The amounts hang together: 2 x 10.00 = 20.00 net, 15% of that is 3.00 VAT, total 23.00.
        // The totals below repeat them, so a change here must be made there too.
        m["lines"] = Json::array({{{"id", "1"}, {"name", "قلم"}, {"quantity", "2"}, {"netUnitPrice", "10.00"}, {"net", "20.00"},
                                   {"vat", "3.00"}, {"total", "23.00"}, {"taxCategory", "S"}, {"taxRate", "15"}}});
        m["totals"] = {{"lineExtension", "20.00"}, {"allowanceTotal", "0.00"}, {"chargeTotal", "0.00"}, {"taxExclusive", "20.00"},
                       {"taxTotal", "3.00"}, {"taxTotalSar", "3.00"}, {"taxInclusive", "23.00"}, {"prepaid", "0.00"},
                       {"rounding", "0.00"}, {"payable", "23.00"},
                       {"subtotals", Json::array({{{"category", "S"}, {"rate", "15"}, {"taxable", "20.00"}, {"tax", "3.00"}}})}};
        out.append(m);
    }
    return out;
}

FakeReply deviceInvalid()
{
    return FakeReply::error(401, QStringLiteral("device.invalid"),
                            QStringLiteral("الجهاز غير مربوط أو موقوف. اربطه من جديد من الإعدادات ← الأجهزة."),
                            QStringLiteral("This device is not paired or was disabled. Pair it again from Settings → Devices."));
}

FakeReply authMissing()
{
    return FakeReply::error(401, QStringLiteral("auth.expired"), QStringLiteral("انتهت الجلسة. سجّل الدخول من جديد."),
                            QStringLiteral("Your session has expired. Sign in again."));
}

} // namespace

void installEInvoiceRoutes(FakeBackOffice& office)
{
    FakeBackOfficeState& state = office.state();

    office.route("POST", QStringLiteral("/v1/einvoice/devices/start"), [&state](FakeRequest& request) {
        FakeDevice* device = state.deviceByToken(QString::fromUtf8(request.header("x-t1-device").value_or(QByteArray())));
        if (!device || !device->active)
            return deviceInvalid();
        // A paired device is not enough; a staff member must also be signed in, with a token
        // recorded in staffTokens.
        if (!state.staffTokens.contains(request.bearer()))
            return authMissing();
        FakeEInvoiceState& einvoice = state.einvoice;
        const Json body = request.json();
        if (text(body, "otp") != einvoice.otp) {
            return FakeReply::error(400, QStringLiteral("einvoice.otp_invalid"),
                                    QStringLiteral("رمز OTP غير صحيح أو منتهي. اطلب رمزًا جديدًا من بوابة فاتورة."),
                                    QStringLiteral("The OTP is wrong or expired. Get a new one from the Fatoora portal."));
        }
        // The csr field is base64 around the PEM text, so one decoding gives what issue() reads.
        const QByteArray csrPem = QByteArray::fromBase64(QByteArray::fromStdString(s(text(body, "csr"))));
        // Valid for 30 days. With foreignComplianceKey set, a test gets a certificate that does
        // not fit the key the request was signed with.
        const QString compliance = einvoice.authority().issue(csrPem, 30, einvoice.foreignComplianceKey);
        // An empty certificate means that the request did not read or was not signed by its own
        // key. A functionalMap other than "0100" gets the same answer, and no unit is stored in
        // either case.
        if (compliance.isEmpty() || text(body, "functionalMap") != QStringLiteral("0100")) {
            return FakeReply::error(400, QStringLiteral("einvoice.csr_invalid"), QStringLiteral("طلب الشهادة غير صالح."),
                                    QStringLiteral("The certificate request is not valid."));
        }
        FakeEgsUnit unit;
        // An id set by the test is used once, since exchange clears it. Otherwise the number
        // follows the list: with two units already stored, the next is "egs-3".
        unit.unitId = einvoice.nextUnitId.isEmpty() ? QStringLiteral("egs-%1").arg(einvoice.units.size() + 1)
                                                    : std::exchange(einvoice.nextUnitId, QString());
        unit.deviceId = device->deviceId;
        unit.environment = text(body, "environment");
        // Kept as PEM because the complete step issues the production certificate from this same
        // request.
        unit.csr = QString::fromLatin1(csrPem);
        unit.publicKeyPem = text(body, "publicKey");
        unit.complianceCert = compliance;
        einvoice.units.append(unit);

        Json samples = Json::array();
        // Samples set by a test replace the built-in three entirely.
        const QList<Json> chosen = einvoice.samples.isEmpty() ? defaultSamples(state.tenant(device->tenantId)) : einvoice.samples;
        for (const Json& sample : chosen)
            samples.push_back(sample);
        // As the tax authority hands it out: base64 of the base64 DER.
        return FakeReply::json(Json{{"unitId", s(unit.unitId)},
                                    {"binarySecurityToken", QByteArray(compliance.toLatin1()).toBase64().toStdString()},
                                    {"samples", samples}});
    });

    office.route("POST", QStringLiteral("/v1/einvoice/devices/:unitId/complete"), [&state](FakeRequest& request) {
        FakeDevice* device = state.deviceByToken(QString::fromUtf8(request.header("x-t1-device").value_or(QByteArray())));
        if (!device || !device->active)
            return deviceInvalid();
        if (!state.staffTokens.contains(request.bearer()))
            return authMissing();
        FakeEInvoiceState& einvoice = state.einvoice;
        FakeEgsUnit* unit = einvoice.unit(request.params.value(QStringLiteral("unitId")));
        // A unit that belongs to another device is answered exactly like one that does not exist.
        if (!unit || unit->deviceId != device->deviceId)
            return FakeReply::error(404, QStringLiteral("einvoice.unit_not_found"), QStringLiteral("الوحدة غير موجودة."),
                                    QStringLiteral("Unit not found."));
        const Json body = request.json();
        // Missing docs, or docs that are not an array, become an empty array, which fails below
        // instead of counting as a pass.
        const Json docs = body.is_object() && body.contains("docs") && body["docs"].is_array() ? body["docs"] : Json::array();
        // Overwrites what an earlier attempt left, so the unit holds the latest submission only.
        unit->docs = docs;
        unit->results = Json::array();
        bool allPass = !docs.empty();
        for (const Json& doc : docs) {
            QStringList errors = checkDocument(doc, unit->complianceCert);
            // Added after the real checks, so a forced rejection still lists the genuine errors
            // too.
            if (einvoice.rejectAll)
                errors << QStringLiteral("rejected by the compliance check");
            Json errorList = Json::array();
            for (const QString& e : errors)
                errorList.push_back(s(e));
            // One failing document rejects the whole batch, but the loop goes on so that each
            // document gets its own result.
            allPass = allPass && errors.isEmpty();
            unit->results.push_back(Json{{"uuid", s(text(doc, "uuid"))}, {"status", errors.isEmpty() ? "PASS" : "ERROR"},
                                         {"errors", errorList}});
        }
        // Rejection is a normal JSON reply with the results, not a FakeReply::error. The unit
        // keeps its compliance certificate and request, so the device can call this path again
        // with corrected documents.
        if (!allPass) {
            unit->status = QStringLiteral("rejected");
            return FakeReply::json(Json{{"status", "rejected"}, {"results", unit->results}});
        }
        const QByteArray csrPem = unit->csr.toLatin1();
        // Issued from the stored request, so it carries the same key as the request unless
        // foreignProductionKey asks for a new one.
        unit->productionCert = einvoice.authority().issue(csrPem, einvoice.productionValidDays, einvoice.foreignProductionKey);
        unit->status = QStringLiteral("active");
        // Taken from the system clock and not from state.nowMs(), because the certificate's own
        // end date is also set from the system clock.
        const QDateTime expires = QDateTime::currentDateTimeUtc().addDays(einvoice.productionValidDays);
        Json reply{{"status", "active"}};
        // Leaves the token out of the reply only: the unit is already active and its production
        // certificate is stored.
        if (!einvoice.omitProductionToken)
            reply["binarySecurityToken"] = QByteArray(unit->productionCert.toLatin1()).toBase64().toStdString();
        reply["certificateExpires"] = s(expires.toString(Qt::ISODate));
        reply["results"] = unit->results;
        return FakeReply::json(reply);
    });
}

} // namespace pos::test
