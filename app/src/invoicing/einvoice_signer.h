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

// The till's e-invoice unit. The controller takes the counter value and the
// previous hash inside the document's store transaction, calls sign(), and
// stores the returned hash as the next previous hash; an error thrown here
// rolls that transaction back.
class EInvoiceSigner {
public:
    virtual ~EInvoiceSigner() = default;

    virtual EgsState state() = 0;

    // None unless the unit is ready with credentials and certificate;
    // otherwise the signed invoice. Key store and signing errors propagate.
    virtual QCoro::Task<std::optional<SignedEInvoice>> sign(EInvoiceDraft draft, qint64 icv, QString pih,
                                                            QString signingTime, QString uuid) = 0;

    // Runs the one-time onboarding through the back office and stores the
    // credentials; throws T1ApiException on refusal or network failure.
    virtual QCoro::Task<EgsCredentials> onboard(PosApi& api, OnboardRequest request) = 0;
};

} // namespace pos
