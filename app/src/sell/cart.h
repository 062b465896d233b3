#pragma once

#include "core/dec.h"
#include "core/json.h"
#include "core/tax_spec.h"
#include "sell/batch.h"
#include "sell/cart_line.h"
#include "sell/cart_totals.h"
#include "sell/customer.h"
#include "sell/product.h"
#include "sell/promotions_result.h"
#include "sell/repricing.h"
#include "sell/variant.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace pos {

// What an add names besides the product; everything is optional.
struct AddOptions {
    std::optional<QString> barcode = {};
    std::optional<Batch> batch = {};
    std::optional<Dec> quantity = {};
    std::optional<QStringList> serials = {};
    std::optional<QString> unitId = {};
    std::optional<QString> unitLabel = {};
    // None: the price is chosen automatically (price list, else catalog).
    std::optional<QString> unitPrice = {};
    std::optional<Variant> variant = {};
    bool weighed = false;
};

// The retail sale being built at the till. Every operation that changes it
// ends with one notification pass (notifyListeners): automatically priced
// lines are asked again of the price-list hook, promotions are re-applied,
// then changed() is emitted. Operations on a key that no line has do nothing.
class Cart : public QObject {
    Q_OBJECT

public:
    explicit Cart(QObject* parent = nullptr);

    // Reading.
    QList<CartLine> lines() const { return m_lines; }
    bool isEmpty() const { return m_lines.isEmpty(); }
    std::optional<CartLine> line(const QString& key) const;
    CartTotals totals() const;
    Dec documentDiscountNet() const;
    Json toJson() const;
    // Counts the changes: it moves on with every change to the cart (a
    // notification pass, an empty or reload without one, a header set
    // quietly), so a view that remembers it can tell "nothing changed"
    // without comparing contents.
    quint64 revision() const { return m_revision; }

    bool pricesIncludeTax() const { return m_pricesIncludeTax; }
    const std::optional<Customer>& customer() const { return m_customer; }
    const std::optional<Dec>& cartDiscount() const { return m_cartDiscount; }
    // The percentage limits the discounts given without approval keep.
    const std::optional<Dec>& cartDiscountLimit() const { return m_cartDiscountLimit; }
    std::optional<Dec> lineDiscountLimit(const QString& key) const;
    const std::optional<QString>& cartDiscountLabel() const { return m_cartDiscountLabel; }
    const std::optional<Dec>& fixedDocDiscountNet() const { return m_fixedDocDiscountNet; }
    const std::optional<QString>& discountApprovedBy() const { return m_discountApprovedBy; }
    const std::optional<Json>& discountApproval() const { return m_discountApproval; }
    const std::optional<qint64>& orderNo() const { return m_orderNo; }
    const std::optional<QString>& salespersonUserId() const { return m_salespersonUserId; }
    const std::optional<QString>& salespersonName() const { return m_salespersonName; }
    const QString& invoiceSubtype() const { return m_invoiceSubtype; }
    const std::optional<QString>& sourceDocumentId() const { return m_sourceDocumentId; }
    const std::optional<QString>& quoteNumber() const { return m_quoteNumber; }
    const std::vector<Json>& promotions() const { return m_promotions; }
    const std::optional<PromoContext>& promoContext() const { return m_promoContext; }
    const PromotionsResult& promotionsResult() const { return m_promotionsResult; }
    bool hasListPriceHook() const { return bool(m_listPriceHook); }

    // Set by their owners without a notification; they take effect at the
    // next change of the cart.
    void setPromotions(std::vector<Json> promotions)
    {
        m_promotions = std::move(promotions);
        ++m_revision;
    }
    void setPromoContext(std::optional<PromoContext> context)
    {
        m_promoContext = std::move(context);
        ++m_revision;
    }
    void setListPriceHook(ListPriceHook hook) { m_listPriceHook = std::move(hook); }
    void setOrderNo(std::optional<qint64> orderNo)
    {
        m_orderNo = orderNo;
        ++m_revision;
    }
    void setDiscountApprovedBy(std::optional<QString> userId)
    {
        m_discountApprovedBy = std::move(userId);
        ++m_revision;
    }
    void setDiscountApproval(std::optional<Json> approval)
    {
        m_discountApproval = std::move(approval);
        ++m_revision;
    }

    // Changing.

    // Adds the product, merging into an equal line when the rules allow, and
    // returns the resulting line. Throws FormatError when the unit price, or
    // the catalog price it falls back on, is not a decimal, and PosError
    // "pos.qty_too_large" for a quantity whose whole part does not fit in 64
    // bits; the cart is then unchanged.
    CartLine add(const Product& product, const AddOptions& options = {});
    // A free-text line (quantity 1, standard VAT, no promotions).
    CartLine addCustom(const QString& name, const Dec& price);
    // The line addCustom adds (standard VAT, untracked, outside promotions
    // and price lists), for callers that build a cart's lines themselves.
    static CartLine customLine(const QString& name, const Dec& price);
    // Appends the line as given; returns the last line after the pass.
    // PosError "pos.qty_too_large" as add.
    CartLine addLine(const CartLine& line);
    // A quantity of zero or below removes the line; the discount is capped at
    // the new gross and the serials at the whole part of the quantity.
    // PosError "pos.qty_too_large" as add, the line then unchanged. A line
    // that already holds such a quantity (from a stored cart) stays workable:
    // no operation throws for it.
    void setQuantity(const QString& key, const Dec& quantity);
    void increment(const QString& key, qint64 by = 1);
    // Zero clears the discount; otherwise it is capped at the line's gross.
    // limitPct: the percentage of the line's gross the discount must stay
    // within however the line changes later (cut back to it, never below
    // a cent); none for a discount a supervisor approved, or given by
    // someone who may approve it, which stays the amount it was given as.
    void setLineDiscount(const QString& key, const Dec& amount, const std::optional<Dec>& limitPct = std::nullopt);
    // Zero removes the cart discount and its label; any call drops a quote's
    // fixed net discount; an approver of none keeps the earlier one.
    // limitPct as for a line, of the subtotal after the line discounts.
    void setCartDiscount(const Dec& amount, const std::optional<QString>& approvedBy,
                         const std::optional<QString>& label, const std::optional<Dec>& limitPct = std::nullopt);
    void remove(const QString& key);
    void replace(const CartLine& line);
    // Empties the cart and its header; promotions, their context and the
    // price hook stay.
    void clear(bool notify = true);
    // A customer that cannot take a standard invoice switches the cart back
    // to a simplified one.
    void setCustomer(const std::optional<Customer>& customer);
    void setSalesperson(const std::optional<QString>& userId, const std::optional<QString>& name);
    // "standard" only for exactly "standard", else "simplified".
    void setInvoiceSubtype(const QString& subtype);
    // Replaces the whole cart with a quote being sold. A net discount above
    // zero is kept exactly for the VAT calculation and shown VAT-inclusive
    // (when prices include tax) under the quote number.
    void loadQuote(const std::optional<Customer>& customer, const std::optional<Dec>& discount,
                   const QString& sourceDocumentId, const QList<CartLine>& lines, const QString& quoteNumber,
                   bool pricesIncludeTax);
    // Replaces lines and header from the stored form. Throws TypeError for a
    // value of the wrong kind and FormatError for a bad line number; the cart
    // is then left without lines, its header unchanged, and not notified.
    void loadJson(const Json& json);

    // The notification pass: list prices, the line discounts' limits,
    // promotions, the cart discount's limit, then changed().
    void notifyListeners();

    // While a document is being issued from the cart, every changing
    // operation above throws PosError "pos.busy" and leaves the cart as it
    // is: what the cashier scans then cannot slip past the issued totals.
    void setFrozen(bool frozen);
    bool frozen() const { return m_frozen; }

signals:
    void changed();

private:
    TaxSpec discountTax() const;
    void holdLineDiscountLimits();
    void holdCartDiscountLimit();
    void refuseWhileFrozen() const;
    qsizetype indexOf(const QString& key) const;

    bool m_pricesIncludeTax = true;
    QList<CartLine> m_lines;
    std::optional<Customer> m_customer;
    std::optional<Dec> m_cartDiscount;
    std::optional<QString> m_cartDiscountLabel;
    std::optional<Dec> m_cartDiscountLimit;
    std::map<QString, Dec> m_lineDiscountLimits; // by line key
    std::optional<Dec> m_fixedDocDiscountNet;
    std::optional<QString> m_discountApprovedBy;
    std::optional<Json> m_discountApproval;
    std::optional<qint64> m_orderNo;
    std::optional<QString> m_salespersonUserId;
    std::optional<QString> m_salespersonName;
    QString m_invoiceSubtype = QStringLiteral("simplified");
    std::optional<QString> m_sourceDocumentId;
    std::optional<QString> m_quoteNumber;
    std::vector<Json> m_promotions;
    std::optional<PromoContext> m_promoContext;
    PromotionsResult m_promotionsResult;
    ListPriceHook m_listPriceHook;
    bool m_frozen = false;
    quint64 m_revision = 0;
};

} // namespace pos
