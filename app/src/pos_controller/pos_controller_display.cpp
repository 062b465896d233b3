// The customer display: the state the till publishes to it, and the
// restaurant order and card payment requests shown on it.
#include "pos_controller/pos_controller.h"

#include "core/ids.h"
#include "core/shown_rounding.h"
#include "hardware/display_hub.h"
#include "core/secret_store.h"
#include "hardware/display_payment_terminal.h"
#include "pos_controller/receipt_logo_fetcher.h"
#include "sell/cart_totals.h"

#include <QPointer>

namespace pos {
namespace {

// The secret-store key of the till's pairing code on a customer display.
constexpr const char* kDisplayCodeKey = "t1.pos.display.code";

Json sellerName(const Json& settings)
{
    const auto tenant = settings.find("tenant");
    if (tenant == settings.end() || !tenant->is_object())
        return Json();
    const auto name = tenant->find("nameAr");
    return name == tenant->end() ? Json() : *name;
}

// What the guest needs to add the figures up, where the lines alone do not
// come to the total: the subtotal before discounts, and the halalas by which
// a VAT-inclusive total differs from subtotal less discounts (the rule of
// the sale screen and the receipt). Both keys are left out where they are
// not needed, so a display that does not know them reads what it always did.
void addShownParts(Json& state, const CartTotals& totals, bool pricesIncludeTax)
{
    const Dec discounts = totals.discountsShown();
    std::optional<Dec> rounding;
    if (pricesIncludeTax) {
        if (const std::optional<Dec> payable = Dec::tryParse(totals.doc.payable))
            rounding = shownRounding(totals.subtotal, discounts, *payable);
    }
    if (discounts.isZero() && !rounding)
        return;
    state["subtotal"] = utf8(totals.subtotal.toFixed(2));
    if (rounding)
        state["rounding"] = utf8(rounding->toFixed(2));
}

} // namespace

Json PosController::displayState()
{
    const CartTotals totals = m_cart->totals();
    const Json settings = deviceSettings();

    Json base = Json::object();
    Json ads = Json::array();
    if (const auto it = settings.find("displayAds"); it != settings.end() && it->is_array()) {
        for (const Json& ad : *it) {
            if (ad.is_string() && ad.get<std::string>().starts_with("https://"))
                ads.push_back(ad);
        }
    }
    base["ads"] = std::move(ads);
    const auto loyalty = settings.find("loyaltyJoinUrl");
    base["loyaltyUrl"] = loyalty == settings.end() ? Json() : *loyalty;
    if (m_displayPay)
        base["pay"] = *m_displayPay;

    if (!m_cart->isEmpty() || !m_displayOrder) {
        Json state = base;
        state["seller"] = sellerName(m_posSettings);
        Json lines = Json::array();
        for (const CartLine& line : m_cart->lines()) {
            lines.push_back(Json{{"name", utf8(line.nameAr)},
                                 {"qty", utf8(qtyWire(line.quantity))},
                                 {"total", utf8(line.lineTotal().toFixed(2))}});
        }
        state["lines"] = std::move(lines);
        const Dec shown = totals.discountsShown();
        state["discount"] = shown.isZero() ? Json() : Json(utf8(shown.toFixed(2)));
        state["total"] = utf8(totals.doc.payable);
        state["vat"] = utf8(totals.doc.taxTotal);
        addShownParts(state, totals, m_cart->pricesIncludeTax());
        if (m_cart->isEmpty() && m_lastQr)
            state["qr"] = utf8(*m_lastQr);
        return state;
    }

    Json state = Json::object();
    state["seller"] = sellerName(m_posSettings);
    if (m_displayOrder->is_object()) {
        for (auto it = m_displayOrder->begin(); it != m_displayOrder->end(); ++it)
            state[it.key()] = it.value();
    }
    for (auto it = base.begin(); it != base.end(); ++it)
        state[it.key()] = it.value();
    return state;
}

QString PosController::displayCode() const
{
    return m_hub ? m_hub->pairingCode() : QString();
}

void PosController::publishDisplay()
{
    if (m_hub && m_hub->running())
        m_hub->publish(displayState());
    emit displayChanged();
}

QCoro::Task<void> PosController::setDisplayHostCode(QString code)
{
    if (code.isEmpty())
        co_await m_secrets.remove(QString::fromLatin1(kDisplayCodeKey));
    else
        co_await m_secrets.write(QString::fromLatin1(kDisplayCodeKey), code);
}

QCoro::Task<QString> PosController::displayHostCode()
{
    try {
        co_return (co_await m_secrets.read(QString::fromLatin1(kDisplayCodeKey))).value_or(QString());
    } catch (...) {
        // Without the keychain the display asks for the code again.
        co_return QString();
    }
}

const QString& PosController::displayLinkId()
{
    if (m_displayLinkId.isEmpty())
        m_displayLinkId = uuidV4();
    return m_displayLinkId;
}

void PosController::setDisplayCharge(std::optional<DisplayCharge> charge)
{
    m_displayCharge = std::move(charge);
    emit displayChanged();
}

QCoro::Task<std::optional<QImage>> PosController::fetchPicture(QUrl url)
{
    const std::optional<QByteArray> body = co_await m_logoFetcher->fetch(std::move(url));
    if (!body)
        co_return std::nullopt;
    co_return ReceiptLogoFetcher::decode(*body);
}

void PosController::showOrderOnDisplay(std::optional<Json> order)
{
    m_displayOrder = std::move(order);
    publishDisplay();
}

void PosController::showPayOnDisplay(std::optional<Json> payRequest)
{
    m_displayPay = std::move(payRequest);
    publishDisplay();
}

bool PosController::displayTerminalReady() const
{
    return m_hub && m_hub->running() && m_hub->terminalReady();
}

std::unique_ptr<PaymentTerminal> PosController::displayTerminal()
{
    if (!displayTerminalReady())
        return nullptr;
    // The request is shown beside the cart, which comes back after: the
    // customer keeps seeing what is being paid for.
    QPointer<PosController> alive(this);
    DisplayPaymentTerminal::Show show = [alive](std::optional<Json> payRequest) {
        if (alive)
            alive->showPayOnDisplay(std::move(payRequest));
    };
    // The display waits exactly as long as the till: a display that still
    // shows the request after the till gave up could take the money unseen.
    return std::make_unique<DisplayPaymentTerminal>(std::move(show), m_hub.get(), m_cardTimeLimit);
}

} // namespace pos
