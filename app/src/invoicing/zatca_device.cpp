/*
 * Onboards this unit for e-invoicing, signs its documents and reports whether it can sign.
 * Onboarding creates a key pair, has samples signed under a first certificate accepted, and stores
 * the final certificate with the sealed private key. Later calls read that record through
 * readCredentials and judge it with stateOf; sign opens the key only when the state is ready.
 * Failures to read the record, the certificate or the key are kept in members, from which the
 * state is worked out. The record must therefore be read before the state is judged, and
 * onboarding clears the kept certificate and key errors.
 */
#include "invoicing/zatca_device.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/json_read.h"
#include "device/pos_api.h"
#include "invoicing/input_builder.h"
#include "invoicing/key_vault.h"
#include "store/pos_store.h"

#include "einvoice/csr_builder.h"
#include "einvoice/e_invoice_input.h"
#include "einvoice/errors.h"
#include "einvoice/invoice_signer.h"
#include "einvoice/keys.h"
#include "einvoice/written_invoice.h"

#include "t1_api/t1_api_exception.h"

#include <QDateTime>
#include <QStringList>

namespace pos {
namespace {

const QString kEgsKey = QStringLiteral("egs");

// Used both for sealing in onboard and for opening in openKey, so the two always match. Unit id 7
// gives "egs:7"; changing the prefix would make keys that are already stored unopenable.
QString keyAad(const QString& unitId)
{
    return QStringLiteral("egs:") + unitId;
}

// Never throws for a missing value: a non-object, an absent key and null all give an empty string.
// Other types come back as their JSON text, so the number 42 reads as "42".
QString textOf(const Json& object, const char* key)
{
    if (!object.is_object())
        return {};
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    return it->is_string() ? qstr(it->get<std::string>()) : qstr(it->dump());
}

// Only an absent key or null counts; an empty string is present and does not trigger a default in
// csrSubject.
bool missing(const Json& object, const char* key)
{
    auto it = object.find(key);
    return it == object.end() || it->is_null();
}

// Returns a reference into settings, which must outlive it. The static empty object keeps the
// fallback reference valid and lets callers look up keys without checking first.
const Json& mapOf(const Json& settings, const char* key)
{
    static const Json empty = Json::object();
    if (!settings.is_object())
        return empty;
    auto it = settings.find(key);
    return it != settings.end() && it->is_object() ? *it : empty;
}

// Status 200 because the call itself succeeded and only its content is unusable. The whole reply
// goes along as details.
t1api::T1ApiException invalidReply(const QString& what, const Json& reply)
{
    return t1api::T1ApiException(200, QStringLiteral("response.invalid"),
                                 {.message = what,
                                  .messageAr = QStringLiteral("وصل رد غير متوقع من الخادم."),
                                  .messageEn = QStringLiteral("Unexpected server response."),
                                  .details = reply});
}

t1api::T1ApiException certificateMismatch()
{
    return t1api::T1ApiException(
        200, QStringLiteral("einvoice.certificate_mismatch"),
        {.messageAr = QStringLiteral("الشهادة المستلمة لا تخص مفتاح هذه الوحدة. أعد الربط برمز OTP جديد."),
         .messageEn = QStringLiteral("The certificate received is not for this unit's key. Onboard again with a new OTP.")});
}

t1api::T1ApiException complianceFailed(const Json& results)
{
    return t1api::T1ApiException(
        409, QStringLiteral("einvoice.compliance_failed"),
        {.messageAr = QStringLiteral("رفضت الهيئة مستندات فحص الامتثال. راجع بيانات المنشأة (العنوان الوطني والسجل التجاري) ثم أعد المحاولة."),
         .messageEn = QStringLiteral("ZATCA rejected the compliance documents. Check the business details (national address, CR number) and retry."),
         .details = results});
}

// A certificate is the unit's own when it carries the public key of the
// unit's private key; anything else could never verify our signatures.
void requireOwnKey(const einvoice::CertInfo& cert, const QString& privateKeyPem)
{
    // The public key is derived from the private one, not taken from the caller, and both sides
    // are compared as encoded key bytes.
    const einvoice::BigBytes d = einvoice::readPrivateKey(privateKeyPem);
    if (cert.publicKey != einvoice::spkiDer(einvoice::publicKeyOf(d)))
        throw certificateMismatch();
}

einvoice::CsrSubject csrSubject(const OnboardRequest& request, const Json& seller)
{
    const Json& tenant = mapOf(request.serverSettings, "tenant");
    const Json& branch = mapOf(request.serverSettings, "branch");
    const QString sellerName = textOf(seller, "name");
    const Json& address = seller["address"];
    QStringList location;
    // Keeps the order city, district and skips empty parts: "Riyadh" and "Olaya" give "Riyadh -
    // Olaya", a city alone stands by itself, and neither gives "SA".
    for (const char* key : {"city", "district"}) {
        const QString part = textOf(address, key);
        if (!part.isEmpty())
            location.append(part);
    }
    einvoice::CsrSubject subject;
    subject.commonName = QStringLiteral("T1-") + request.deviceCode;
    subject.serialNumber = QStringLiteral("1-Tavlo|2-One|3-") + request.deviceId;
    subject.vatNumber = textOf(tenant, "vatNumber");
    subject.organisation = sellerName;
    subject.organisationUnit = missing(branch, "nameAr") ? sellerName : textOf(branch, "nameAr");
    subject.location = location.isEmpty() ? QStringLiteral("SA") : location.join(QStringLiteral(" - "));
    subject.industry = missing(tenant, "activity") ? QStringLiteral("retail") : textOf(tenant, "activity");
    subject.environment = request.environment;
    return subject;
}

QString base64Utf8(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

} // namespace

ZatcaDeviceSigner::ZatcaDeviceSigner(PosStore& store, KeyVault& vault, const Clock& clock)
    : m_store(store)
    , m_vault(vault)
    , m_clock(clock)
{
}

std::optional<EgsCredentials> ZatcaDeviceSigner::credentials()
{
    const std::optional<QString> text = m_store.kv(kEgsKey);
    if (!text)
        return std::nullopt;
    // Read at every document: the text decides whether it must be parsed again.
    if (m_credentialsText == text)
        return m_credentials;
    const QByteArray bytes = text->toUtf8();
    const Json stored = parseJsonObject(std::string_view(bytes.constData(), size_t(bytes.size())),
                                        QStringLiteral("the value of \"%1\"").arg(kEgsKey));
    std::optional<EgsCredentials> parsed = EgsCredentials::fromJson(stored);
    // Reached only when parsing succeeded. A record that throws is not remembered, so the next
    // call parses it again and throws again instead of returning older credentials.
    m_credentialsText = text;
    m_credentials = parsed;
    return parsed;
}

std::optional<EgsCredentials> ZatcaDeviceSigner::readCredentials()
{
    // Cleared before each read, so a record that has become readable ends the error state without
    // a new onboarding.
    m_recordError.reset();
    try {
        return credentials();
    } catch (const T1Error& e) {
        // A damaged record is a unit that cannot sign, not a failing till:
        // the state says error and a new onboarding replaces the record.
        m_recordError = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

std::optional<einvoice::CertInfo> ZatcaDeviceSigner::certificate()
{
    return certificateOf(readCredentials());
}

std::optional<einvoice::CertInfo> ZatcaDeviceSigner::certificateOf(const std::optional<EgsCredentials>& creds)
{
    if (!creds)
        return std::nullopt;
    // The cached certificate is returned without comparing it to creds, so whoever replaces the
    // stored record must reset the cache, as onboard does.
    if (m_certificate)
        return m_certificate;
    try {
        m_certificate = einvoice::parseCertificate(creds->bst);
    } catch (const einvoice::EInvoiceError& e) {
        // m_certificate stays empty, so the next call parses again, but the error is kept until
        // onboarding clears it.
        m_certificateError = e.message();
    }
    return m_certificate;
}

bool ZatcaDeviceSigner::expired()
{
    return expiredOf(certificate());
}

bool ZatcaDeviceSigner::expiredOf(const std::optional<einvoice::CertInfo>& cert) const
{
    if (!cert)
        return false;
    const QDateTime end = QDateTime::fromString(cert->notAfter, Qt::ISODate);
    // Without the trailing Z Qt would read the time as local, moving the end by the zone offset. A
    // time that does not read counts as not expired, so it does not stop the unit from signing.
    if (!end.isValid() || !cert->notAfter.endsWith(u'Z'))
        return false;
    return end.toMSecsSinceEpoch() < m_clock.wallMs();
}

ZatcaDeviceSigner::Fault ZatcaDeviceSigner::faultOf(const std::optional<EgsCredentials>& creds)
{
    // Must run before the check below, since parsing here is what sets m_certificateError.
    // Unreadable wins over expired: an expired certificate whose key also failed to open is
    // reported as unreadable.
    const std::optional<einvoice::CertInfo> cert = certificateOf(creds);
    if (m_recordError || !cert || m_certificateError || m_keyError)
        return Fault::unreadable;
    return expiredOf(cert) ? Fault::expired : Fault::none;
}

EgsState ZatcaDeviceSigner::state()
{
    return stateOf(readCredentials());
}

// The credentials are read once per call: each read is a query and a parse.
EgsState ZatcaDeviceSigner::stateOf(const std::optional<EgsCredentials>& creds)
{
    // Tested before creds, because a damaged record also arrives here as none and would otherwise
    // look like a unit that was never onboarded.
    if (m_recordError)
        return EgsState::error;
    if (!creds)
        return EgsState::notOnboarded;
    return faultOf(creds) == Fault::none ? EgsState::ready : EgsState::error;
}

// Gives none when the unit is not ready, but throws when the input does not read or the key does
// not open. The parameters are taken by value because the coroutine may suspend while the key is
// opened.
QCoro::Task<std::optional<SignedEInvoice>> ZatcaDeviceSigner::sign(EInvoiceDraft draft, qint64 icv, QString pih,
                                                                   QString signingTime, QString uuid)
{
    const std::optional<EgsCredentials> creds = readCredentials();
    const std::optional<einvoice::CertInfo> cert = certificateOf(creds);
    if (!creds || !cert || stateOf(creds) != EgsState::ready)
        co_return std::nullopt;

    // The draft is this call's own: its input is taken, not copied.
    Json input = std::move(draft.input);
    // These three replace whatever the draft held, so the signed document carries the caller's
    // identifier, counter and previous hash.
    input["uuid"] = utf8(uuid);
    input["icv"] = icv;
    input["pih"] = utf8(pih);
    // Written before the key is opened, so an unusable input fails without reaching the secret
    // store.
    const einvoice::WrittenInvoice written = einvoice::writeInvoice(einvoice::EInvoiceInput::fromJson(input));

    // If the sealed text does not open, this call ends with the exception. openKey has then marked
    // the unit, and the next call returns none.
    const QString keyPem = co_await openKey(*creds);
    const einvoice::Signed result = einvoice::signWrittenInvoiceUtf8(written, *cert, keyPem, signingTime, true);

    SignedEInvoice out;
    out.xml = QString::fromLatin1(result.xmlUtf8.toBase64());
    out.invoiceHash = result.hash;
    out.uuid = uuid;
    out.icv = icv;
    out.pih = pih;
    // A result without a QR code gives an empty string, not an error.
    out.qr = result.qr.value_or(QString());
    out.signingTime = signingTime;
    co_return out;
}

QCoro::Task<QString> ZatcaDeviceSigner::openKey(EgsCredentials credentials)
{
    // The await sits inside the try so that errors raised while opening are caught here. Only the
    // two types below mark the unit; another StateError, such as a failing cipher call, leaves it
    // ready.
    try {
        co_return co_await m_vault.open(credentials.sealedKey, keyAad(credentials.unitId));
    } catch (const SealedTextError& e) {
        // The key will not open again (a lost wrap key, a changed record):
        // stop offering to sign until the unit is onboarded again.
        m_keyError = QString::fromUtf8(e.what());
        throw;
    } catch (const FormatError& e) {
        // May come from the sealed text or from a stored wrap key that is not valid base64 or not
        // 32 bytes long.
        m_keyError = QString::fromUtf8(e.what());
        throw;
    }
    // Failures of the secret store itself (a locked keychain) pass through
    // and leave the unit ready: the next document tries again.
}

QCoro::Task<EgsState> ZatcaDeviceSigner::checkKey()
{
    const std::optional<EgsCredentials> creds = readCredentials();
    if (!creds || stateOf(creds) != EgsState::ready)
        co_return stateOf(creds);
    // Both errors can be dropped because openKey has already kept them in m_keyError. Anything
    // else, such as a secret store failure, goes on to the caller.
    try {
        co_await openKey(*creds);
    } catch (const SealedTextError&) {
    } catch (const FormatError&) {
    }
    // Reads the record again instead of using creds, as it may have been replaced while the key
    // was being opened.
    co_return state();
}

// Nothing is written to the store until both server calls have succeeded and the final certificate
// has been checked, so a failure on the way leaves the earlier credentials in use. Each attempt
// makes a new key pair, which is why a half-finished one cannot be resumed.
QCoro::Task<EgsCredentials> ZatcaDeviceSigner::onboard(PosApi& api, OnboardRequest request)
{
    // Rejected before a key is made or the one-time password is sent.
    if (einvoice::certificateTemplateName(request.environment).isEmpty())
        throw ArgumentError(QStringLiteral("unknown e-invoicing environment \"%1\"").arg(request.environment));

    const Json seller = sellerFromSettings(request.serverSettings);
    const einvoice::KeyPair keys = einvoice::generateKeyPair();
    const QString csr = einvoice::buildCsr(keys.privateKeyPem, csrSubject(request, seller));

    Json startBody = Json::object();
    startBody["otp"] = utf8(request.otp);
    startBody["csr"] = utf8(csr);
    startBody["environment"] = utf8(request.environment);
    startBody["functionalMap"] = "0100";
    startBody["publicKey"] = utf8(keys.publicKeyPem);
    PosApiCall startCall{.bearer = request.bearerToken, .body = std::move(startBody)};
    const Json started = co_await api.map(QByteArrayLiteral("POST"), QStringLiteral("/v1/einvoice/devices/start"),
                                          std::move(startCall));

    auto unitIdIt = started.find("unitId");
    auto tokenIt = started.find("binarySecurityToken");
    auto samplesIt = started.find("samples");
    // The id may be a number, since textOf turns it into text, but the token must be a string
    // because it is read as one below.
    if (unitIdIt == started.end() || unitIdIt->is_null())
        throw invalidReply(QStringLiteral("onboarding start: no unitId"), started);
    if (tokenIt == started.end() || !tokenIt->is_string())
        throw invalidReply(QStringLiteral("onboarding start: no binarySecurityToken"), started);
    if (samplesIt == started.end() || !samplesIt->is_array())
        throw invalidReply(QStringLiteral("onboarding start: no samples list"), started);
    const QString unitId = textOf(started, "unitId");
    // The unit id goes into the next call's path as one encoded segment: an
    // id with "/", "?" or ".." must not reach another path.
    QString unitSegment;
    try {
        unitSegment = pathSegment(unitId);
    } catch (const ArgumentError&) {
        throw invalidReply(QStringLiteral("onboarding start: unitId is not an id"), started);
    }

    // This first certificate serves only to sign the samples; the one that is stored comes with
    // the second reply.
    const einvoice::CertInfo compliance = einvoice::parseCertificate(qstr(tokenIt->get<std::string>()));
    requireOwnKey(compliance, keys.privateKeyPem);

    Json docs = Json::array();
    for (const Json& sample : *samplesIt) {
        const einvoice::EInvoiceInput input = einvoice::EInvoiceInput::fromJson(sample);
        // The last argument depends on the sample's subtype here, while sign always passes true.
        const einvoice::Signed signedSample = einvoice::signWrittenInvoice(
            einvoice::writeInvoice(input), compliance, keys.privateKeyPem, request.signingTime(), input.subtype == u"02");
        Json doc = Json::object();
        // signWrittenInvoice gives the XML as text, so it is encoded to UTF-8 and base64 here;
        // sign starts from bytes that are already UTF-8.
        doc["xml"] = utf8(base64Utf8(signedSample.xml));
        doc["invoiceHash"] = utf8(signedSample.hash);
        doc["uuid"] = utf8(input.uuid);
        docs.push_back(std::move(doc));
    }

    Json completeBody = Json::object();
    completeBody["docs"] = std::move(docs);
    PosApiCall completeCall{.bearer = request.bearerToken, .body = std::move(completeBody)};
    const QString completePath = QStringLiteral("/v1/einvoice/devices/") + unitSegment + QStringLiteral("/complete");
    const Json completed = co_await api.map(QByteArrayLiteral("POST"), completePath, std::move(completeCall));

    auto production = completed.find("binarySecurityToken");
    // Both are required: a reply with status active but no certificate is refused too.
    if (textOf(completed, "status") != u"active" || production == completed.end() || production->is_null()) {
        auto results = completed.find("results");
        throw complianceFailed(results == completed.end() ? Json(nullptr) : *results);
    }
    EgsCredentials creds;
    creds.unitId = unitId;
    creds.environment = request.environment;
    creds.bst = textOf(completed, "binarySecurityToken");
    // The second certificate is checked as well, before it is stored; one for another key would
    // make every later signature unverifiable.
    requireOwnKey(einvoice::parseCertificate(creds.bst), keys.privateKeyPem);
    auto expires = completed.find("certificateExpires");
    if (expires != completed.end() && expires->is_string())
        creds.expires = qstr(expires->get<std::string>());

    // Sealed before the transaction starts, so a failing secret store changes nothing in the
    // database. The additional data uses the same unit id that goes into the record, which openKey
    // reads back.
    creds.sealedKey = co_await m_vault.seal(keys.privateKeyPem, keyAad(unitId));
    const Json stored = creds.toJson();
    // One transaction, so the new credentials never stand beside the old unit's counter or
    // previous hash. The lambda may capture stored by reference because this coroutine awaits the
    // transaction and keeps stored alive until it ends.
    co_await m_store.transaction([&stored](PosStore& tx) -> QCoro::Task<void> {
        tx.setKvJson(kEgsKey, stored);
        tx.setKv(QStringLiteral("seq.icv"), QStringLiteral("0"));
        tx.setKv(QStringLiteral("einvoice.pih"), std::nullopt);
        co_return;
    });
    // Reset only after the transaction succeeded; if it throws, the cache still matches the old
    // record. m_recordError needs no reset, as each readCredentials call clears it.
    m_certificate.reset();
    m_certificateError.reset();
    m_keyError.reset();
    co_return creds;
}

QString ZatcaDeviceSigner::statusEn()
{
    const std::optional<EgsCredentials> creds = readCredentials();
    switch (stateOf(creds)) {
    case EgsState::notOnboarded:
        return QStringLiteral("This unit is not onboarded with ZATCA");
    // Ready implies that a certificate was read, so the dereference below is valid. The section
    // call keeps the part before the T: "2027-01-01T00:00:00Z" shows as "2027-01-01".
    case EgsState::ready:
        return QStringLiteral("Onboarded with ZATCA (") + creds->environment + QStringLiteral(") · certificate until ")
               + certificateOf(creds)->notAfter.section(u'T', 0, 0);
    case EgsState::error:
        break;
    }
    // The state does not say why it is error, so the fault is asked for separately: an expired
    // certificate calls for renewal, anything else for onboarding again.
    return faultOf(creds) == Fault::expired ? QStringLiteral("The unit certificate expired — renew with a new OTP")
                                     : QStringLiteral("Unit data unreadable — onboard again");
}

QString ZatcaDeviceSigner::statusAr()
{
    // Follows the same branches as statusEn; a new state or fault needs its text in both.
    const std::optional<EgsCredentials> creds = readCredentials();
    switch (stateOf(creds)) {
    case EgsState::notOnboarded:
        return QStringLiteral("الوحدة غير مربوطة بالهيئة");
    case EgsState::ready:
        return QStringLiteral("الوحدة مربوطة بالهيئة (") + creds->environment + QStringLiteral(") · الشهادة حتى ")
               + certificateOf(creds)->notAfter.section(u'T', 0, 0);
    case EgsState::error:
        break;
    }
    return faultOf(creds) == Fault::expired ? QStringLiteral("انتهت شهادة الوحدة — جدّد الربط برمز OTP جديد")
                                     : QStringLiteral("تعذّر قراءة بيانات الوحدة — أعد ربطها");
}

} // namespace pos
