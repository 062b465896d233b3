/*
 * Holds the parts of e-invoice signing that touch no key: the default status texts and key check,
 * the guard against a missing signature, and the JSON forms of signed invoices and stored
 * credentials. The defaults learn about the concrete unit only through its state(). What toJson
 * writes for credentials, fromJson reads back, and a record without a certificate counts as no
 * credentials.
 */
#include "invoicing/einvoice_signer.h"

#include "core/errors.h"

namespace pos {

QString egsStateName(EgsState state)
{
    switch (state) {
    case EgsState::notOnboarded: return QStringLiteral("notOnboarded");
    case EgsState::ready: return QStringLiteral("ready");
    case EgsState::error: return QStringLiteral("error");
    }
    // Reached only by a value outside the enumerators. Leaving out a default label lets the
    // compiler warn when a new state is not handled.
    return QStringLiteral("error");
}

QCoro::Task<EgsState> EInvoiceSigner::checkKey()
{
    co_return state();
}

QString EInvoiceSigner::statusEn()
{
    switch (state()) {
    case EgsState::ready:
        return QStringLiteral("Onboarded with ZATCA");
    case EgsState::error:
        return QStringLiteral("The unit needs to be onboarded again");
    case EgsState::notOnboarded:
        break;
    }
    // The notOnboarded case breaks out to here, so an out-of-range state gets this text too,
    // unlike egsStateName, which reports it as error.
    return QStringLiteral("This unit is not onboarded with ZATCA");
}

QString EInvoiceSigner::statusAr()
{
    switch (state()) {
    case EgsState::ready:
        return QStringLiteral("الوحدة مربوطة بالهيئة");
    case EgsState::error:
        return QStringLiteral("الوحدة تحتاج ربطًا جديدًا");
    case EgsState::notOnboarded:
        break;
    }
    return QStringLiteral("الوحدة غير مربوطة بالهيئة");
}

SignedEInvoice requireSigned(std::optional<SignedEInvoice> signedInvoice)
{
    if (!signedInvoice)
        throw StateError(QStringLiteral("the e-invoice unit was ready but signed nothing"));
    return std::move(*signedInvoice);
}

Json SignedEInvoice::toPayload() const
{
    Json out = Json::object();
    out["xml"] = utf8(xml);
    out["invoiceHash"] = utf8(invoiceHash);
    out["uuid"] = utf8(uuid);
    out["icv"] = icv;
    out["pih"] = utf8(pih);
    out["qr"] = utf8(qr);
    out["signingTime"] = utf8(signingTime);
    return out;
}

namespace {

// A stored value as text; a missing or null value becomes "null", as the
// credentials were always read.
QString textOf(const Json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return QStringLiteral("null");
    if (it->is_string())
        return qstr(it->get<std::string>());
    return qstr(it->dump());
}

} // namespace

std::optional<EgsCredentials> EgsCredentials::fromJson(const Json& json)
{
    if (!json.is_object())
        return std::nullopt;
    // This field alone decides whether credentials exist. With it present, other missing fields do
    // not fail: {"bst": "abc"} gives a unitId of "null" as text.
    auto bst = json.find("bst");
    if (bst == json.end() || bst->is_null())
        return std::nullopt;
    EgsCredentials out;
    out.unitId = textOf(json, "unitId");
    out.environment = textOf(json, "environment");
    out.bst = textOf(json, "bst");
    out.sealedKey = textOf(json, "sealedKey");
    // Read without textOf, which would turn a missing date into the text "null" instead of leaving
    // it unset.
    auto expires = json.find("expires");
    if (expires != json.end() && !expires->is_null()) {
        if (!expires->is_string())
            throw FormatError(QStringLiteral("stored e-invoice credentials: \"expires\" is not a text"),
                              qstr(json.dump()));
        out.expires = qstr(expires->get<std::string>());
    }
    return out;
}

Json EgsCredentials::toJson() const
{
    Json out = Json::object();
    out["unitId"] = utf8(unitId);
    out["environment"] = utf8(environment);
    out["bst"] = utf8(bst);
    out["sealedKey"] = utf8(sealedKey);
    // The key is written even without a date; fromJson reads null and a missing key alike.
    out["expires"] = expires ? Json(utf8(*expires)) : Json(nullptr);
    return out;
}

} // namespace pos
