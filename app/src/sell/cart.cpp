/*
 * Builds a retail sale in memory and keeps its prices, discounts and promotions in step as it
 * changes. A changing operation first refuses if the cart is frozen, then edits the lines or
 * header, and ends in notifyListeners, which prices automatic lines again, cuts limited discounts
 * back, applies promotions and emits changed(). Lines are found by key, and the percentage limits
 * of line discounts sit in a separate map under the same keys. toJson and loadJson carry the sale
 * to and from its stored form, while loadQuote fills the cart from a quote.
 */
#include "sell/cart.h"

#include "core/errors.h"
#include "core/ids.h"
#include "core/json_read.h"
#include "core/pos_error.h"

#include <cmath>
#include <limits>

namespace pos {

namespace {

const QString kWhat = QStringLiteral("stored cart");

using stored::member;

// Twenty digits typed or scanned into the quantity are a slip, not a sale:
// such a quantity is refused before it reaches a line, so every later
// operation can count the line's pieces.
void refuseHugeQuantity(const Dec& quantity)
{
    // Only the size of the whole part is tested: 2.75 passes, twenty nines do not, since a qint64
    // ends at 9223372036854775807. Zero and negative quantities are not refused here.
    if (!quantity.tryIntTruncated())
        throw PosError::fromCode(QStringLiteral("pos.qty_too_large"));
}

// Decimals are stored as text, so reading them back involves no floating-point rounding.
Json optDecJson(const std::optional<Dec>& value)
{
    return value ? Json(utf8(value->toString())) : Json(nullptr);
}

// The most a discount may be: pct % of the base, cut (not rounded) to the
// cent so the limit itself is never passed.
Dec limitOf(const Dec& base, const Dec& pct)
{
    // Callers take a zero limit to mean that no discount may remain, and clear it.
    if (!base.isPositive() || !pct.isPositive())
        return Dec::zero();
    // Base times percent is already the limit in cents, so dropping its fraction cuts at the cent:
    // 33.35 at 10 % gives 333.5, then 333, then 3.33.
    return (base * pct).trunc() / Dec::hundred();
}

// The stored limits: {"cart": pct or null, "lines": {key: pct}}.
void readLimits(const Json& stored, std::optional<Dec>& cart, std::map<QString, Dec>& lines)
{
    // Carts saved without limits leave both outputs as the caller passed them, which in loadJson
    // is empty.
    if (stored.is_null())
        return;
    if (!stored.is_object())
        throw TypeError(QStringLiteral("stored cart: \"discountLimits\" must be a map or null"));
    cart = stored::optionalDecimal(stored, "cart", kWhat);
    const Json& byLine = member(stored, "lines");
    if (byLine.is_null())
        return;
    if (!byLine.is_object())
        throw TypeError(QStringLiteral("stored cart: \"discountLimits\".\"lines\" must be a map or null"));
    for (auto it = byLine.begin(); it != byLine.end(); ++it) {
        if (!it.value().is_string())
            throw TypeError(QStringLiteral("stored cart: a line's discount limit must be a text"));
        // A percentage that is no decimal throws here, while loadJson is still filling local
        // variables, so the header is untouched.
        lines[qstr(it.key())] = Dec::parse(qstr(it.value().get<std::string>()));
    }
}

} // namespace

Cart::Cart(QObject* parent)
    : QObject(parent)
{
}

// Gives the position of the first line with this key, or -1. Positions shift when lines are
// removed, so callers look one up afresh for each operation and never store it.
qsizetype Cart::indexOf(const QString& key) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].key == key)
            return i;
    }
    return -1;
}

// Hands out a copy; a caller that edits it must pass it to replace() for the cart to change.
std::optional<CartLine> Cart::line(const QString& key) const
{
    const qsizetype i = indexOf(key);
    if (i < 0)
        return std::nullopt;
    return m_lines[i];
}

// Works out the price first, then looks for a line to merge into, and appends a new one only if
// none fits. All parsing that can throw comes before m_lines is touched, which is what keeps the
// cart unchanged on a bad price or quantity.
CartLine Cart::add(const Product& product, const AddOptions& o)
{
    refuseWhileFrozen();
    const Dec quantity = o.quantity.value_or(Dec::one());
    refuseHugeQuantity(quantity);
    const std::optional<QString> variantId = o.variant ? std::optional(o.variant->id) : std::nullopt;

    // Remembered on the line as listPriced, even when the price ends up coming from the catalog,
    // so that a later pass may ask the price list again, for example once a customer is set.
    const bool automatic = !o.unitPrice;
    std::optional<Dec> price;
    if (!automatic) {
        price = Dec::parse(*o.unitPrice);
    } else {
        // The hook sees only the quantity being added here. If the add merges, the pass in
        // notifyListeners asks again for the merged line.
        if (m_listPriceHook)
            price = m_listPriceHook(product.id, ListPriceQuery{m_customer, quantity, o.unitId, variantId});
        // With no list price, the variant's own sale price wins over the product's price for the
        // unit.
        if (!price) {
            if (o.variant && o.variant->salePrice)
                price = Dec::parse(*o.variant->salePrice);
            else
                price = Dec::parse(product.priceFor(o.unitId));
        }
    }

    const std::optional<QString> batchId = o.batch ? std::optional(o.batch->id) : std::nullopt;
    // Weighed goods and serial-tracked products get a line of their own for each add.
    if (!o.weighed && !product.serialTracked()) {
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            const CartLine& l = m_lines[i];
            // A missing id equals only a missing id.
            if (l.productId != product.id || l.variantId != variantId || l.unitId != o.unitId
                || l.batchId != batchId || l.weighed || l.discount || l.sourceLineId)
                continue;
            // Different prices may still merge when both are automatic, because the pass prices
            // the merged line anew. A price typed by hand merges only into a line with exactly
            // that price.
            if (!(l.unitPrice == *price || (automatic && l.listPriced)))
                continue;
            // Only the quantity changes, so the line keeps its key, its price and its listPriced
            // mark until the pass.
            m_lines[i] = l.copyWith({.quantity = l.quantity + quantity});
            notifyListeners();
            // The pass replaces lines in place and removes none.
            return m_lines[i];
        }
    }

    CartLine l;
    // The key identifies the line from now on, also in the map of discount limits and in the
    // stored cart.
    l.key = uuidV4();
    l.productId = product.id;
    l.nameAr = product.nameAr;
    l.nameEn = product.nameEn;
    l.sku = o.variant ? o.variant->sku : product.sku;
    // Without a scanned barcode the line takes the product's first one, if it has any.
    if (o.barcode)
        l.barcode = o.barcode;
    else if (!product.barcodes.isEmpty())
        l.barcode = product.barcodes.first().code;
    l.quantity = quantity;
    l.unitPrice = *price;
    l.unitId = o.unitId;
    l.unitLabel = o.unitLabel;
    l.tax = product.tax;
    l.weighed = o.weighed;
    l.minPrice = product.minSalePrice;
    l.categoryId = product.categoryId;
    l.tracking = product.tracking;
    l.productType = product.type;
    if (o.variant) {
        l.variantId = o.variant->id;
        l.variantLabel = o.variant->label();
    }
    if (o.batch) {
        l.batchId = o.batch->id;
        l.batchCode = o.batch->code;
        l.batchExpiry = o.batch->expiry;
    }
    l.serials = o.serials.value_or(QStringList());
    l.promoEligible = true;
    l.listPriced = automatic;
    m_lines.append(l);
    notifyListeners();
    // Read after the pass, so the caller gets the line with its list price and promotions applied.
    return m_lines.last();
}

// The line has no productId, which makes CartLine::toPayload send the name as the description and
// the tax details along with it.
CartLine Cart::customLine(const QString& name, const Dec& price)
{
    CartLine l;
    l.key = uuidV4();
    l.nameAr = name;
    l.quantity = Dec::one();
    l.unitPrice = price;
    l.tax = TaxSpec::standard();
    l.tracking = QStringLiteral("none");
    l.promoEligible = false;
    l.listPriced = false;
    return l;
}

CartLine Cart::addCustom(const QString& name, const Dec& price)
{
    refuseWhileFrozen();
    m_lines.append(customLine(name, price));
    notifyListeners();
    return m_lines.last();
}

// The line keeps the key it came with; no new one is made.
CartLine Cart::addLine(const CartLine& line)
{
    refuseWhileFrozen();
    refuseHugeQuantity(line.quantity);
    m_lines.append(line);
    notifyListeners();
    return m_lines.last();
}

void Cart::setQuantity(const QString& key, const Dec& quantity)
{
    refuseWhileFrozen();
    const qsizetype i = indexOf(key);
    if (i < 0)
        return;
    // Tested before the size check, so removing a line never throws for its quantity.
    if (!quantity.isPositive()) {
        m_lines.removeAt(i);
    } else {
        // Throws before the line is written back, so the old quantity stays.
        refuseHugeQuantity(quantity);
        CartLine l = m_lines[i].copyWith({.quantity = quantity});
        const Dec gross = quantity * l.unitPrice;
        // With 3 pieces at 10.00 and a discount of 25.00, going down to 2 pieces makes the gross
        // 20.00 and cuts the discount to 20.00. A percentage limit is applied afterwards, in the
        // pass.
        if (l.discount && *l.discount > gross)
            l.discount = round2(gross);
        // The size check above guarantees a value here. A quantity of 2.5 counts as 2, so the
        // first two serials stay and the later ones go.
        const qint64 whole = *quantity.tryIntTruncated();
        if (whole < l.serials.size())
            l.serials = l.serials.mid(0, static_cast<qsizetype>(whole));
        m_lines[i] = l;
    }
    notifyListeners();
}

void Cart::increment(const QString& key, qint64 by)
{
    refuseWhileFrozen();
    const qsizetype i = indexOf(key);
    if (i < 0)
        return;
    // A negative step may reach zero or less, and setQuantity then removes the line: 2 pieces with
    // a step of -2.
    setQuantity(key, m_lines[i].quantity + Dec::fromInt(by));
}

void Cart::setLineDiscount(const QString& key, const Dec& amount, const std::optional<Dec>& limitPct)
{
    refuseWhileFrozen();
    const qsizetype i = indexOf(key);
    if (i < 0)
        return;
    const CartLine& l = m_lines[i];
    if (amount.isZero())
        m_lines[i] = l.copyWith({.clearDiscount = true});
    else
        m_lines[i] = l.copyWith({.discount = round2(Dec::min(amount, l.quantity * l.unitPrice))});
    // The limit is stored before the pass, so a discount above it is already cut back within this
    // call. Giving a discount without a limit erases the earlier one, otherwise an approved amount
    // would be cut to the old percentage.
    if (limitPct && !amount.isZero())
        m_lineDiscountLimits[key] = *limitPct;
    else
        m_lineDiscountLimits.erase(key);
    notifyListeners();
}

void Cart::setCartDiscount(const Dec& amount, const std::optional<QString>& approvedBy,
                           const std::optional<QString>& label, const std::optional<Dec>& limitPct)
{
    refuseWhileFrozen();
    if (amount.isZero()) {
        m_cartDiscount.reset();
        m_cartDiscountLabel.reset();
        m_cartDiscountLimit.reset();
    } else {
        m_cartDiscount = round2(amount);
        m_cartDiscountLabel = label;
        m_cartDiscountLimit = limitPct;
    }
    // The net amount belonged to the quote's discount and would no longer match the new one in the
    // totals.
    m_fixedDocDiscountNet.reset();
    if (approvedBy)
        m_discountApprovedBy = approvedBy;
    notifyListeners();
}

void Cart::remove(const QString& key)
{
    refuseWhileFrozen();
    // The removed line's discount limit is dropped by the pass, which keeps limits only for lines
    // that still exist.
    m_lines.removeIf([&](const CartLine& l) { return l.key == key; });
    notifyListeners();
}

void Cart::replace(const CartLine& line)
{
    refuseWhileFrozen();
    const qsizetype i = indexOf(line.key);
    if (i < 0)
        return;
    // A discount limit stored under this key applies to the new line as well, and is forgotten if
    // the new line has no discount.
    m_lines[i] = line;
    notifyListeners();
}

void Cart::clear(bool notify)
{
    refuseWhileFrozen();
    // Counted by hand because with notify false no pass follows to do it.
    ++m_revision;
    m_lines.clear();
    m_customer.reset();
    m_cartDiscount.reset();
    m_cartDiscountLabel.reset();
    m_cartDiscountLimit.reset();
    m_lineDiscountLimits.clear();
    m_fixedDocDiscountNet.reset();
    m_discountApprovedBy.reset();
    m_discountApproval.reset();
    m_orderNo.reset();
    m_salespersonUserId.reset();
    m_salespersonName.reset();
    m_sourceDocumentId.reset();
    m_quoteNumber.reset();
    m_invoiceSubtype = QStringLiteral("simplified");
    m_pricesIncludeTax = true;
    if (notify)
        notifyListeners();
}

void Cart::setCustomer(const std::optional<Customer>& customer)
{
    refuseWhileFrozen();
    m_customer = customer;
    // Removing the customer also falls back to simplified, since a standard invoice needs a
    // customer that can take one.
    if (!customer || !customer->canTakeStandardInvoice())
        m_invoiceSubtype = QStringLiteral("simplified");
    notifyListeners();
}

void Cart::setSalesperson(const std::optional<QString>& userId, const std::optional<QString>& name)
{
    refuseWhileFrozen();
    m_salespersonUserId = userId;
    // A name is kept only together with a user id.
    m_salespersonName = userId ? name : std::nullopt;
    notifyListeners();
}

void Cart::setInvoiceSubtype(const QString& subtype)
{
    refuseWhileFrozen();
    m_invoiceSubtype = subtype == QLatin1String("standard") ? QStringLiteral("standard") : QStringLiteral("simplified");
    notifyListeners();
}

// Promotions, their context, the price hook and the frozen state are not part of the stored form;
// they belong to the running till and stay as they are when a cart is loaded.
Json Cart::toJson() const
{
    Json j = Json::object();
    Json lines = Json::array();
    for (const auto& l : m_lines)
        lines.push_back(l.toJson());
    j["lines"] = std::move(lines);
    j["customer"] = m_customer ? m_customer->toJson() : Json(nullptr);
    j["cartDiscount"] = optDecJson(m_cartDiscount);
    j["cartDiscountLabel"] = textOrNull(m_cartDiscountLabel);
    j["fixedDocDiscountNet"] = optDecJson(m_fixedDocDiscountNet);
    j["discountApprovedBy"] = textOrNull(m_discountApprovedBy);
    j["discountApproval"] = m_discountApproval ? *m_discountApproval : Json(nullptr);
    j["orderNo"] = m_orderNo ? Json(*m_orderNo) : Json(nullptr);
    j["salespersonUserId"] = textOrNull(m_salespersonUserId);
    j["salespersonName"] = textOrNull(m_salespersonName);
    j["invoiceSubtype"] = utf8(m_invoiceSubtype);
    j["sourceDocumentId"] = textOrNull(m_sourceDocumentId);
    j["quoteNumber"] = textOrNull(m_quoteNumber);
    j["pricesIncludeTax"] = m_pricesIncludeTax;
    // Only when a discount keeps a limit: older carts read the same.
    if (m_cartDiscountLimit || !m_lineDiscountLimits.empty()) {
        // Maps each line key to its percentage, the shape readLimits expects.
        Json lines = Json::object();
        for (const auto& [key, pct] : m_lineDiscountLimits)
            lines[utf8(key)] = utf8(pct.toString());
        j["discountLimits"] = Json{{"cart", optDecJson(m_cartDiscountLimit)}, {"lines", std::move(lines)}};
    }
    return j;
}

void Cart::loadJson(const Json& json)
{
    refuseWhileFrozen();
    // Counted before any check can throw: the lines are emptied next, and on an error no pass
    // would tell a view that they are gone.
    ++m_revision;
    m_lines.clear();
    if (!json.is_object())
        throw TypeError(QStringLiteral("stored cart must be a map"));

    // Everything is read before anything is kept, so a bad stored cart leaves
    // the header as it was.
    QList<CartLine> lines;
    const Json& storedLines = member(json, "lines");
    if (!storedLines.is_null()) {
        if (!storedLines.is_array())
            throw TypeError(QStringLiteral("stored cart: \"lines\" must be a list"));
        for (const auto& element : storedLines) {
            if (!element.is_object())
                throw TypeError(QStringLiteral("stored cart: every line must be a map"));
            lines.append(CartLine::fromJson(element));
        }
    }

    std::optional<Customer> customer;
    const Json& storedCustomer = member(json, "customer");
    if (!storedCustomer.is_null()) {
        if (!storedCustomer.is_object())
            throw TypeError(QStringLiteral("stored cart: \"customer\" must be a map or null"));
        customer = Customer::fromRow(storedCustomer);
    }

    const auto cartDiscount = stored::optionalDecimal(json, "cartDiscount", kWhat);
    const auto fixedNet = stored::optionalDecimal(json, "fixedDocDiscountNet", kWhat);
    const auto label = stored::optionalText(json, "cartDiscountLabel", kWhat);
    const auto approvedBy = stored::optionalText(json, "discountApprovedBy", kWhat);
    const auto salespersonUserId = stored::optionalText(json, "salespersonUserId", kWhat);
    const auto salespersonName = stored::optionalText(json, "salespersonName", kWhat);
    const auto sourceDocumentId = stored::optionalText(json, "sourceDocumentId", kWhat);
    const auto quoteNumber = stored::optionalText(json, "quoteNumber", kWhat);

    std::optional<Json> approval;
    const Json& storedApproval = member(json, "discountApproval");
    if (!storedApproval.is_null()) {
        if (!storedApproval.is_object())
            throw TypeError(QStringLiteral("stored cart: \"discountApproval\" must be a map or null"));
        approval = storedApproval;
    }

    std::optional<qint64> orderNo;
    const Json& storedOrderNo = member(json, "orderNo");
    // A number no 64-bit integer holds is damaged data; converting it would
    // be undefined (a float) or wrap to a negative number (an unsigned).
    const auto orderNoOutOfRange = [&storedOrderNo] {
        return FormatError(QStringLiteral("stored cart: \"orderNo\" is out of range"), qstr(storedOrderNo.dump()));
    };
    // Must come before the signed test below, because the JSON library reports unsigned numbers as
    // integers too.
    if (storedOrderNo.is_number_unsigned()
        && storedOrderNo.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        throw orderNoOutOfRange();
    // A float counts only if it is whole: 12.0 reads as 12, while 12.5 or a text leaves the cart
    // without an order number.
    if (storedOrderNo.is_number_integer())
        orderNo = storedOrderNo.get<qint64>();
    else if (storedOrderNo.is_number_float() && std::isfinite(storedOrderNo.get<double>())
             && storedOrderNo.get<double>() == std::trunc(storedOrderNo.get<double>())) {
        const double whole = storedOrderNo.get<double>();
        // -2^63 is a qint64 and 2^63 is not; both are exact doubles.
        if (!(whole >= -9223372036854775808.0 && whole < 9223372036854775808.0))
            throw orderNoOutOfRange();
        orderNo = static_cast<qint64>(whole);
    }

    std::optional<Dec> cartLimit;
    std::map<QString, Dec> lineLimits;
    readLimits(member(json, "discountLimits"), cartLimit, lineLimits);

    // These two are read leniently: any subtype but the text "standard" becomes simplified, and
    // only an explicit false turns tax-inclusive prices off.
    const Json& subtype = member(json, "invoiceSubtype");
    const Json& includeTax = member(json, "pricesIncludeTax");

    // All checks are done, so from here the values are only moved into place.
    m_lines = std::move(lines);
    m_customer = std::move(customer);
    m_cartDiscount = cartDiscount;
    m_cartDiscountLabel = label;
    m_cartDiscountLimit = cartLimit;
    m_lineDiscountLimits = std::move(lineLimits);
    m_fixedDocDiscountNet = fixedNet;
    m_discountApprovedBy = approvedBy;
    m_discountApproval = std::move(approval);
    m_orderNo = orderNo;
    m_salespersonUserId = salespersonUserId;
    m_salespersonName = salespersonName;
    m_sourceDocumentId = sourceDocumentId;
    m_quoteNumber = quoteNumber;
    m_invoiceSubtype = subtype.is_string() && subtype.get<std::string>() == "standard" ? QStringLiteral("standard")
                                                                                       : QStringLiteral("simplified");
    m_pricesIncludeTax = !(includeTax.is_boolean() && !includeTax.get<bool>());
    notifyListeners();
}

void Cart::loadQuote(const std::optional<Customer>& customer, const std::optional<Dec>& discount,
                     const QString& sourceDocumentId, const QList<CartLine>& lines, const QString& quoteNumber,
                     bool pricesIncludeTax)
{
    refuseWhileFrozen();
    // Clears quietly so that listeners see one change, the finished quote. It also drops any
    // discount limit, so the pass leaves the quote's discount uncut.
    clear(false);
    m_pricesIncludeTax = pricesIncludeTax;
    m_sourceDocumentId = sourceDocumentId;
    m_quoteNumber = quoteNumber;
    m_customer = customer;
    // The lines must be in place before discountTax() is called, since it works from them.
    m_lines.append(lines);
    if (discount && discount->isPositive()) {
        const Dec net = round2(*discount);
        m_fixedDocDiscountNet = net;
        if (pricesIncludeTax) {
            const Dec percent = Dec::parse(discountTax().percent());
            // A net discount of 100.00 at 15 % is shown as 115.00.
            m_cartDiscount = round2(net * (Dec::one() + percent / Dec::hundred()));
        } else {
            m_cartDiscount = net;
        }
        m_cartDiscountLabel = quoteNumber;
    }
    notifyListeners();
}

// The order matters. New list prices change the gross that line limits are measured on, and the
// cart limit needs totals taken after the lines are final. The revision moves before changed() is
// emitted, so a listener already reads the new number.
void Cart::notifyListeners()
{
    relistLines(m_lines, m_listPriceHook, m_customer);
    holdLineDiscountLimits();
    m_promotionsResult = repriceLines(m_lines, m_promotions, m_promoContext, m_customer);
    holdCartDiscountLimit();
    ++m_revision;
    emit changed();
}

std::optional<Dec> Cart::lineDiscountLimit(const QString& key) const
{
    const auto it = m_lineDiscountLimits.find(key);
    return it == m_lineDiscountLimits.end() ? std::nullopt : std::optional<Dec>(it->second);
}

// A discount given within the cashier's limit is a share of what it was
// given on: fewer pieces, or a lower price, cut it back, so no change to the
// cart takes it past the limit without a supervisor.
void Cart::holdLineDiscountLimits()
{
    // Rebuilding the map drops limits whose line is gone or has lost its discount.
    std::map<QString, Dec> kept;
    for (CartLine& l : m_lines) {
        const auto it = m_lineDiscountLimits.find(l.key);
        if (it == m_lineDiscountLimits.end() || !l.discount)
            continue;
        kept.insert(*it);
        // A discount of 3.00 on 3 pieces at 10.00 with a 10 % limit becomes 2.00 when one piece is
        // taken off. Adding the piece back does not restore it, because amounts are only ever cut.
        const Dec most = limitOf(l.quantity * l.unitPrice, it->second);
        if (*l.discount > most)
            l = most.isZero() ? l.copyWith({.clearDiscount = true}) : l.copyWith({.discount = most});
    }
    m_lineDiscountLimits = std::move(kept);
}

void Cart::holdCartDiscountLimit()
{
    if (!m_cartDiscountLimit || !m_cartDiscount)
        return;
    const CartTotals t = totals();
    // With a subtotal of 200.00, line discounts of 20.00 and a limit of 5 %, the most is 9.00, so
    // a discount of 10.00 is cut to 9.00.
    const Dec most = limitOf(t.subtotal - t.lineDiscounts, *m_cartDiscountLimit);
    if (*m_cartDiscount <= most)
        return;
    // Label and limit go with the amount, as in setCartDiscount with zero.
    if (most.isZero()) {
        m_cartDiscount.reset();
        m_cartDiscountLabel.reset();
        m_cartDiscountLimit.reset();
    } else {
        m_cartDiscount = most;
    }
}

TaxSpec Cart::discountTax() const
{
    return discountTaxOf(m_lines);
}

Dec Cart::documentDiscountNet() const
{
    return documentDiscountNetOf(m_lines, m_cartDiscount, m_fixedDocDiscountNet, m_pricesIncludeTax);
}

CartTotals Cart::totals() const
{
    return CartTotals::of(m_lines, m_cartDiscount, m_fixedDocDiscountNet, m_pricesIncludeTax);
}

// Does not check the frozen state itself, or the cart could never be released.
void Cart::setFrozen(bool frozen)
{
    m_frozen = frozen;
}

// Must be the first call in a changing operation, before any state is touched, so that a refusal
// leaves the cart as it was.
void Cart::refuseWhileFrozen() const
{
    if (m_frozen) {
        throw PosError(QStringLiteral("pos.busy"),
                       QStringLiteral("الجهاز لسه يصدر المستند السابق. انتظر لحظة ثم أعد المحاولة."),
                       QStringLiteral("The till is still issuing the previous document. Wait a moment, then retry."));
    }
}

} // namespace pos
