// Sales put aside on the device (held carts) and quotes loaded from the back
// office into the cart.
#include "pos_controller/pos_controller.h"

#include "core/dec_json.h"
#include "core/errors.h"
#include "core/ids.h"
#include "core/pos_error.h"
#include "core/riyadh_time.h"
#include "core/tax_spec.h"
#include "store/pos_store.h"

#include <QPointer>

namespace pos {

namespace {

// Parks carts in the device store, brings them back, and fills the cart from a quote looked up
// online. A parked cart is its own JSON plus label, time and cashier name; recalling one first
// parks whatever is in the cart, so the two change places. A quote reply is read in full into
// local values before the cart is touched, so a malformed or empty reply throws and leaves the
// cart as it was. A change to the cart ends with cartChanged and then notify.
QString jsonText(const Json& value)
{
    if (value.is_null())
        return QString();
    // A text is taken bare, since dump would wrap it in quotes; a number such as 42 becomes "42".
    return value.is_string() ? qstr(value.get<std::string>()) : qstr(value.dump());
}

// A text field of the quote: absent or null is none, anything but a text is
// a malformed reply.
std::optional<QString> quoteText(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw TypeError(QStringLiteral("quote field %1 is not a text").arg(QLatin1String(key)));
    return qstr(it->get<std::string>());
}

// A held copy of a cart that is being sold could be recalled and sold a
// second time: nothing is written while the cart is frozen.
void refuseWhileIssuing(const Cart& cart)
{
    if (cart.frozen()) {
        throw PosError(QStringLiteral("pos.busy"),
                       QStringLiteral("الجهاز لسه يصدر المستند السابق. انتظر لحظة ثم أعد المحاولة."),
                       QStringLiteral("The till is still issuing the previous document. Wait a moment, then retry."));
    }
}

} // namespace

void PosController::holdCart(const std::optional<QString>& label)
{
    if (m_cart->isEmpty())
        return;
    refuseWhileIssuing(*m_cart);
    Json record = m_cart->toJson();
    record["label"] = label ? Json(utf8(*label)) : Json();
    record["at"] = utf8(riyadhIso(now()));
    record["cashier"] = m_session ? Json(utf8(m_session->name)) : Json();
    // Stored before the cart is cleared: if the write throws, the sale is still in the cart. A new
    // id for each hold keeps earlier records from being overwritten.
    m_store.putHeld(uuidV4(), record);
    m_cart->clear(true);
    cartChanged();
    notify();
}

std::vector<HeldCart> PosController::held()
{
    return m_store.held();
}

void PosController::recallHeld(const QString& id)
{
    // A copy, so the record stays usable after the loop and after holdCart below adds another one
    // to the store.
    std::optional<HeldCart> found;
    for (const HeldCart& entry : m_store.held()) {
        if (entry.id == id) {
            found = entry;
            break;
        }
    }
    if (!found)
        return;
    // holdCart checks this too, but it is skipped for an empty cart.
    refuseWhileIssuing(*m_cart);
    if (!m_cart->isEmpty())
        holdCart(std::nullopt);
    // Loaded before the held record is deleted, so a record that fails to load is not lost.
    m_cart->loadJson(found->cart);
    m_store.deleteHeld(id);
    cartChanged();
    notify();
}

void PosController::deleteHeld(const QString& id)
{
    m_store.deleteHeld(id);
    notify();
}

QCoro::Task<void> PosController::loadQuote(QString number)
{
    const Json query = {{"number", utf8(number.trimmed())}};
    // The token arrives as an argument from callOnline; the lookup keeps none itself.
    TokenCall lookup = [this, query](QString token) -> QCoro::Task<Json> {
        Json reply = co_await callMap(QByteArrayLiteral("GET"), QStringLiteral("/v1/pos/quotes/lookup"), token, nullptr, query);
        co_return reply;
    };
    // The controller can be destroyed during the wait, so no member is touched until this pointer
    // has been checked.
    QPointer<PosController> alive(this);
    const Json reply = co_await callOnline(QStringLiteral("البحث عن عرض السعر"), QStringLiteral("Finding the quote"), std::move(lookup));
    if (!alive)
        co_return;

    QList<CartLine> lines;
    // Missing, null and empty lists all give zero passes of the loop and end in the
    // pos.quote_empty error below.
    const Json items = reply.value("lines", Json::array());
    if (!items.is_null() && !items.is_array())
        throw TypeError(QStringLiteral("quote lines are not a list"));
    for (const Json& element : items) {
        if (!element.is_object())
            throw TypeError(QStringLiteral("a quote line is not an object"));
        const std::optional<QString> productId = quoteText(element, "productId");
        const std::optional<QString> variantId = quoteText(element, "variantId");
        const std::optional<QString> description = quoteText(element, "description");
        const std::optional<QString> discountText = quoteText(element, "discount");
        const std::optional<QString> unitId = quoteText(element, "unitId");
        // Either pointer may be null: a line whose product is not in the catalog stays on the
        // quote, under the description it came with.
        const Product* product = productId ? m_catalog.productById(*productId) : nullptr;
        const Variant* variant = variantId ? m_catalog.variantById(*variantId) : nullptr;
        CartLine line;
        line.key = uuidV4();
        line.productId = productId;
        line.nameAr = product ? product->nameAr : description.value_or(QString());
        line.nameEn = product ? product->nameEn : std::nullopt;
        line.sku = variant ? std::optional<QString>(variant->sku) : product ? std::optional<QString>(product->sku) : std::nullopt;
        line.quantity = decFromJson(element.value("quantity", Json()));
        // The price is the one quoted, not the catalog's current one.
        line.unitPrice = decFromJson(element.value("unitPrice", Json()));
        if (discountText) {
            const std::optional<Dec> discount = Dec::tryParse(*discountText);
            // A zero, negative or unreadable discount leaves the line without one.
            if (discount && discount->isPositive())
                line.discount = discount;
        }
        line.unitId = unitId;
        if (unitId) {
            // An unknown unit keeps its id and only goes without a label.
            const auto unit = m_catalog.units().constFind(*unitId);
            if (unit != m_catalog.units().constEnd())
                line.unitLabel = unit->ar;
        }
        line.tax = TaxSpec::forProduct(quoteText(element, "taxCategory"), quoteText(element, "taxRate"));
        line.weighed = false;
        line.minPrice = product ? product->minSalePrice : std::nullopt;
        // A line without a product already has the description as its name, so it is not repeated
        // here.
        line.description = productId ? description : std::nullopt;
        line.categoryId = product ? product->categoryId : std::nullopt;
        line.productType = product ? std::optional<QString>(product->type) : std::nullopt;
        line.tracking = product ? product->tracking : QStringLiteral("none");
        line.variantId = variantId;
        line.variantLabel = variant ? std::optional<QString>(variant->label()) : std::nullopt;
        line.sourceLineId = jsonText(element.value("id", Json()));
        lines.append(line);
    }
    if (lines.isEmpty()) {
        throw PosError(QStringLiteral("pos.quote_empty"),
                       QStringLiteral("عرض السعر هذا محوّل بالكامل لفواتير — ما بقى فيه شيء للبيع."),
                       QStringLiteral("This quote is fully invoiced already — nothing is left to sell."));
    }
    const QString quoteNumber = jsonText(reply.value("number", Json()));
    std::optional<Customer> customer;
    if (const std::optional<QString> partyId = quoteText(reply, "partyId")) {
        for (const Customer& known : m_catalog.customers()) {
            if (known.id == *partyId) {
                customer = known;
                break;
            }
        }
        if (!customer) {
            // A buyer who is not in the catalog is still put on the cart under the quote's party
            // id, named after the quote: number 42 gives "Quote customer 42".
            Customer made;
            made.id = *partyId;
            made.kind = QStringLiteral("business");
            made.nameAr = QStringLiteral("عميل عرض السعر ") + quoteNumber;
            made.nameEn = QStringLiteral("Quote customer ") + quoteNumber;
            customer = made;
        }
    }
    std::optional<Dec> discount;
    if (const std::optional<QString> text = quoteText(reply, "documentDiscount"))
        discount = Dec::tryParse(*text);
    const auto include = reply.find("pricesIncludeTax");
    // Only an explicit false makes prices exclude tax; a missing, null or non-boolean value counts
    // as inclusive.
    const bool pricesIncludeTax = !(include != reply.end() && include->is_boolean() && !include->get<bool>());
    m_cart->loadQuote(customer, discount, jsonText(reply.value("id", Json())), lines, quoteNumber, pricesIncludeTax);

    const QString today = riyadhDate(now());
    bool replaced = false;
    for (const CartLine& line : m_cart->lines()) {
        // Only product lines still without a batch are filled in; a batch already on the line
        // stands.
        if (!line.productId || line.batchId)
            continue;
        const Product* product = m_catalog.productById(*line.productId);
        if (!product || !product->batchTracked())
            continue;
        // Where the catalog offers no batch for today, the line stays as it is and the quote still
        // loads.
        const std::optional<Batch> batch = m_catalog.fefo(*line.productId, today);
        if (!batch)
            continue;
        CartLine copy = line;
        copy.batchId = batch->id;
        copy.batchCode = batch->code;
        copy.batchExpiry = batch->expiry ? batch->expiry : line.batchExpiry;
        m_cart->replace(copy);
        replaced = true;
    }
    // Listeners are told once after the loop, not for each replaced line.
    if (replaced)
        m_cart->notifyListeners();
    cartChanged();
    notify();
}

} // namespace pos
