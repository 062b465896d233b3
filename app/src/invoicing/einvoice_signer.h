#pragma once

#include "core/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace pos {

class PosApi;

// Whether the device's e-invoice unit can sign: notOnboarded while no
// credentials are stored, ready when its certificate reads and is valid,
// error otherwise.
enum class EgsState { notOnboarded, ready, error };

QString egsStateName(EgsState state);

// A document's e-invoice input before the counter, the previous-invoice hash
// and the UUID are added.
struct EInvoiceDraft {
    Json input;
};

// One signed document, as the till stores and sends it.
struct SignedEInvoice {
    QString xml;          // standard base64 of the signed invoice's UTF-8 text
    QString invoiceHash;  // becomes the next previous-invoice hash
    QString uuid;
    qint64 icv = 0;
    QString pih;
    QString qr;           // empty when none was made
    QString signingTime;

    // {"xml", "invoiceHash", "uuid", "icv", "pih", "qr", "signingTime"}:
    // the "einvoice" member of sale and refund payloads.
    Json toPayload() const;
};

// The unit's stored credentials (key-value record "egs").
struct EgsCredentials {
    QString unitId;
    QString environment;  // "developer_portal", "simulation" or "core"
    QString bst;          // the production certificate as received
    QString sealedKey;    // the private key PEM sealed by the key vault
    std::optional<QString> expires;

    // None when there is no stored object or its "bst" is null or missing;
    // FormatError when "expires" is neither a text nor null.
    static std::optional<EgsCredentials> fromJson(const Json& json);
    Json toJson() const;
};

// What the onboarding exchange needs from the till.
struct OnboardRequest {
    QString bearerToken;     // the signed-in cashier's token
    QString deviceCode;
    QString deviceId;
    QString environment;
    QString otp;
    Json serverSettings;     // the POS settings map from the back office
    std::function<QString()> signingTime;
};

// The previous-invoice hash of the first document after onboarding, as the
// e-invoicing rules publish it (base64 of the hex SHA-256 of "0").
inline constexpr char kInitialPreviousInvoiceHash[] =
    "NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ==";

// The till's e-invoice unit. The caller signs a document only when state()
// is ready (and the tenant has a VAT number); then, inside the document's
// store transaction, it:
//   1. takes icv = tx.nextSeq("icv") and pih = kv "einvoice.pih", or
//      kInitialPreviousInvoiceHash when absent; the draft comes from
//      buildEInvoiceInput, the UUID is a new version 4 one and the signing
//      time is the document's Riyadh wall time, YYYY-MM-DDTHH:mm:ss;
//   2. calls sign() and requires a result (requireSigned): a unit that was
//      ready but returns none, or throws, must fail the transaction, so no
//      counter value is used up and the chain never refers to a document
//      that was not stored;
//   3. writes the returned invoiceHash to "einvoice.pih" and puts
//      toPayload() under "einvoice" in the document.
class EInvoiceSigner {
public:
    virtual ~EInvoiceSigner() = default;

    virtual EgsState state() = 0;

    // None unless the unit is ready with credentials and certificate;
    // otherwise the signed invoice. Key store and signing errors propagate
    // (a sealed key that does not open also turns the state to error).
    virtual QCoro::Task<std::optional<SignedEInvoice>> sign(EInvoiceDraft draft, qint64 icv, QString pih,
                                                            QString signingTime, QString uuid) = 0;

    // Opens the unit's sealed key once, so a key that can no longer be
    // opened (a lost wrap key) shows as state error before the next sale;
    // returns the state after the check. A failure of the secret store itself
    // propagates and changes nothing. The default only reads state().
    virtual QCoro::Task<EgsState> checkKey();

    // The unit's state in one line for the cashier, in English and in
    // Arabic (the device status page shows it). The default names the state.
    virtual QString statusEn();
    virtual QString statusAr();

    // Runs the one-time onboarding through the back office and stores the
    // credentials; throws T1ApiException on refusal or network failure.
    virtual QCoro::Task<EgsCredentials> onboard(PosApi& api, OnboardRequest request) = 0;
};

// The signed result of a unit that was found ready; StateError when there is
// none, so the caller's transaction rolls back with the counter.
SignedEInvoice requireSigned(std::optional<SignedEInvoice> signedInvoice);

} // namespace pos
