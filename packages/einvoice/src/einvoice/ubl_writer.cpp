/*
 * Turns an EInvoiceInput into a UBL Invoice element tree and then into XML text. buildInvoiceXml
 * calls invoiceTree, which runs a short-lived Writer whose document method adds the root's
 * children in order and calls a helper for each larger block. Free text goes through txt and
 * figures through the decimal helpers before they reach an element. Totals, taxes and line amounts
 * are taken from the input and only formatted, so their arithmetic must already agree. UBL schemas
 * define these elements as sequences, so the order of the push_back calls is part of the format.
 */
#include "einvoice/ubl_writer.h"

#include "einvoice/decimal_text.h"
#include "einvoice/xml_writer.h"

#include <algorithm>

namespace einvoice {

namespace {

using Opt = std::optional<XEl>;

// These URIs are used only for the xmlns declarations on the root. Elements are named by literal
// prefixed strings such as "cbc:ID", so the prefixes declared in document() must stay the same as
// those in the literals.
const QString kInvoiceNs = QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:Invoice-2");
const QString kCacNs = QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2");
const QString kCbcNs = QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2");
const QString kExtNs = QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2");

// For money totals, which take a fixed two decimals. The text form matters too: legalMonetaryTotal
// compares the result with "0.00".
QString amt(const QString& x)
{
    return exact(x, 2, QStringLiteral("amount"));
}

// Unit prices pass limits of 2 and 6 decimals instead of the fixed 2 of amounts, so a price finer
// than a hundredth has room for its digits.
QString price(const QString& x)
{
    return trimmed(x, 2, 6, QStringLiteral("price"));
}

// The lower limit of 0 differs from that of price, as a whole quantity needs no decimals.
QString qty(const QString& x)
{
    return trimmed(x, 0, 6, QStringLiteral("quantity"));
}

QString pct(const QString& x)
{
    return exact(x, 2, QStringLiteral("tax rate"));
}

// Compares the code exactly as given, without txt, so a code with surrounding spaces does not
// match. The result decides where the reason text goes and whether a payment means is written when
// the input has none.
bool isNote(const QString& typeCode)
{
    return typeCode == u"381" || typeCode == u"383";
}

// Writes the element only when the normalised text is not empty.
Opt opt(const QString& name, const QString& value)
{
    // Normalising comes before the test, so a value of blanks alone counts as empty. Callers can
    // therefore pass raw input here, whereas text given straight to el has to be normalised by the
    // caller.
    const QString t = txt(value);
    if (t.isEmpty())
        return std::nullopt;
    return el(name, t);
}

// Wraps a single child in a parent element. The child is moved into the list, which avoids the
// copy that a braced initialiser list would make of the whole subtree.
XEl one(const QString& name, XEl child)
{
    XChildren c;
    c.push_back(std::move(child));
    return el(name, std::move(c));
}

// Builds the tree for one input. It keeps a reference to that input, not a copy, so the input must
// outlive the Writer. Its methods are const and return finished elements, so the output order is
// decided entirely by the caller that pushes them.
class Writer
{
public:
    explicit Writer(const EInvoiceInput& in)
        : m_in(in)
        , m_cur(txt(in.currency).toUpper())
    {
    }

    XEl document() const;

private:
    // Takes a raw figure and formats it with two decimals. Use money instead for text that is
    // already formatted.
    XEl amount(const QString& name, const QString& x) const
    {
        return el(name, amt(x), {{QStringLiteral("currencyID"), m_cur}});
    }
    // Writes the text as it stands. Prices need this, since amount would put them through the
    // two-decimal format; it also serves fixed zeros and totals that were formatted earlier for a
    // comparison.
    XEl money(const QString& name, const QString& text) const
    {
        return el(name, text, {{QStringLiteral("currencyID"), m_cur}});
    }

    XEl address(const Address& a) const;
    XEl sellerParty() const;
    XEl buyerParty() const;
    XEl taxCategory(const QString& category, const QString& rate, const QString& exemptionCode = {},
                    const QString& exemptionReason = {}) const;
    XEl docAllowanceCharge(const AllowanceCharge& a, bool charge) const;
    XEl paymentMeans(const PaymentMeans& pm, int index) const;
    XEl legalMonetaryTotal() const;
    XEl line(const Line& l) const;
    XEl prepaymentLine(const Prepayment& p, qsizetype index) const;

    const EInvoiceInput& m_in;
    // Trimmed and upper-cased once, so that DocumentCurrencyCode and the currencyID attributes
    // agree exactly. qrFieldsFromDoc compares the two when no tax total has a breakdown.
    QString m_cur;
};

// Always returns a PostalAddress element, even when every part is blank; a caller that wants none
// has to check first, as buyerParty does.
XEl Writer::address(const Address& a) const
{
    XChildren c;
    c.push_back(opt(QStringLiteral("cbc:StreetName"), a.street));
    c.push_back(opt(QStringLiteral("cbc:AdditionalStreetName"), a.additionalStreet));
    c.push_back(opt(QStringLiteral("cbc:BuildingNumber"), a.buildingNumber));
    c.push_back(opt(QStringLiteral("cbc:PlotIdentification"), a.plotIdentification));
    c.push_back(opt(QStringLiteral("cbc:CitySubdivisionName"), a.district));
    c.push_back(opt(QStringLiteral("cbc:CityName"), a.city));
    c.push_back(opt(QStringLiteral("cbc:PostalZone"), a.postalCode));
    c.push_back(opt(QStringLiteral("cbc:CountrySubentity"), a.region));
    // The country code sits inside a cac:Country parent, so the test is made here: opt would leave
    // out only the inner element and keep an empty parent.
    const QString country = txt(a.country);
    if (!country.isEmpty())
        c.push_back(one(QStringLiteral("cac:Country"), el(QStringLiteral("cbc:IdentificationCode"), country)));
    return el(QStringLiteral("cac:PostalAddress"), std::move(c));
}

// Unlike the buyer, the seller has no optional parts: identification, address, tax scheme and
// legal entity are all written, even if their text is empty. qrFieldsFromDoc reads the VAT number
// from PartyTaxScheme and the name from PartyLegalEntity, so these paths must match there.
XEl Writer::sellerParty() const
{
    const Seller& s = m_in.seller;
    XChildren party;
    party.push_back(one(QStringLiteral("cac:PartyIdentification"),
                        el(QStringLiteral("cbc:ID"), txt(s.otherId.value),
                           {{QStringLiteral("schemeID"), s.otherId.scheme}})));
    party.push_back(address(s.address));
    party.push_back(el(QStringLiteral("cac:PartyTaxScheme"),
                       XChildren{el(QStringLiteral("cbc:CompanyID"), txt(s.vatNumber)),
                                 one(QStringLiteral("cac:TaxScheme"), el(QStringLiteral("cbc:ID"), QStringLiteral("VAT")))}));
    party.push_back(one(QStringLiteral("cac:PartyLegalEntity"), el(QStringLiteral("cbc:RegistrationName"), txt(s.name))));
    return one(QStringLiteral("cac:AccountingSupplierParty"), el(QStringLiteral("cac:Party"), std::move(party)));
}

// The customer element and its cac:Party are written even without a buyer, in which case the party
// is empty. With a buyer, each block appears only if its main value has text.
XEl Writer::buyerParty() const
{
    XChildren party;
    if (const auto& b = m_in.buyer) {
        if (b->otherId && !txt(b->otherId->value).isEmpty()) {
            party.push_back(one(QStringLiteral("cac:PartyIdentification"),
                                el(QStringLiteral("cbc:ID"), txt(b->otherId->value),
                                   {{QStringLiteral("schemeID"), txt(b->otherId->scheme)}})));
        }
        if (b->address) {
            // Looks at the normalised parts first, because an address object whose fields are all
            // blank would otherwise produce an empty PostalAddress.
            const QList<QString> values = b->address->values();
            const bool any = std::any_of(values.begin(), values.end(), [](const QString& v) { return !txt(v).isEmpty(); });
            if (any)
                party.push_back(address(*b->address));
        }
        const QString vat = txt(b->vatNumber);
        if (!vat.isEmpty()) {
            party.push_back(el(QStringLiteral("cac:PartyTaxScheme"),
                               XChildren{el(QStringLiteral("cbc:CompanyID"), vat),
                                         one(QStringLiteral("cac:TaxScheme"),
                                             el(QStringLiteral("cbc:ID"), QStringLiteral("VAT")))}));
        }
        const QString name = txt(b->name);
        if (!name.isEmpty())
            party.push_back(one(QStringLiteral("cac:PartyLegalEntity"), el(QStringLiteral("cbc:RegistrationName"), name)));
    }
    return one(QStringLiteral("cac:AccountingCustomerParty"), el(QStringLiteral("cac:Party"), std::move(party)));
}

// Shared by document allowances and charges, tax subtotals and prepayment lines. Only the
// subtotals pass exemption texts; for the others the empty defaults make opt leave both elements
// out. Lines use a ClassifiedTaxCategory without these scheme attributes, so they build their own.
XEl Writer::taxCategory(const QString& category, const QString& rate, const QString& exemptionCode,
                        const QString& exemptionReason) const
{
    XChildren c;
    c.push_back(el(QStringLiteral("cbc:ID"), category,
                   {{QStringLiteral("schemeID"), QStringLiteral("UN/ECE 5305")},
                    {QStringLiteral("schemeAgencyID"), QStringLiteral("6")}}));
    c.push_back(el(QStringLiteral("cbc:Percent"), pct(rate)));
    c.push_back(opt(QStringLiteral("cbc:TaxExemptionReasonCode"), exemptionCode));
    c.push_back(opt(QStringLiteral("cbc:TaxExemptionReason"), exemptionReason));
    c.push_back(one(QStringLiteral("cac:TaxScheme"),
                    el(QStringLiteral("cbc:ID"), QStringLiteral("VAT"),
                       {{QStringLiteral("schemeID"), QStringLiteral("UN/ECE 5153")},
                        {QStringLiteral("schemeAgencyID"), QStringLiteral("6")}})));
    return el(QStringLiteral("cac:TaxCategory"), std::move(c));
}

// Allowances and charges have the same shape and differ only in the indicator. The amount is
// written without a sign change: "5" gives the same cbc:Amount for both, and the indicator tells
// which way it counts.
XEl Writer::docAllowanceCharge(const AllowanceCharge& a, bool charge) const
{
    XChildren c;
    c.push_back(el(QStringLiteral("cbc:ChargeIndicator"), charge ? QStringLiteral("true") : QStringLiteral("false")));
    c.push_back(opt(QStringLiteral("cbc:AllowanceChargeReasonCode"), a.reasonCode));
    c.push_back(opt(QStringLiteral("cbc:AllowanceChargeReason"), a.reason));
    c.push_back(amount(QStringLiteral("cbc:Amount"), a.amount));
    c.push_back(taxCategory(a.taxCategory, a.taxRate));
    return el(QStringLiteral("cac:AllowanceCharge"), std::move(c));
}

XEl Writer::paymentMeans(const PaymentMeans& pm, int index) const
{
    XChildren c;
    c.push_back(el(QStringLiteral("cbc:PaymentMeansCode"), txt(pm.code)));
    // The reason for a note is written only with the first payment means. A "381" document with
    // two means gets one InstructionNote, under index 0, not a repeat under index 1.
    if (index == 0 && isNote(m_in.typeCode))
        c.push_back(opt(QStringLiteral("cbc:InstructionNote"), m_in.reason));
    const QString iban = txt(pm.iban);
    if (!iban.isEmpty())
        c.push_back(one(QStringLiteral("cac:PayeeFinancialAccount"), el(QStringLiteral("cbc:ID"), iban)));
    return el(QStringLiteral("cac:PaymentMeans"), std::move(c));
}

XEl Writer::legalMonetaryTotal() const
{
    const Totals& t = m_in.totals;
    XChildren c;
    c.push_back(amount(QStringLiteral("cbc:LineExtensionAmount"), t.lineExtension));
    c.push_back(amount(QStringLiteral("cbc:TaxExclusiveAmount"), t.taxExclusive));
    c.push_back(amount(QStringLiteral("cbc:TaxInclusiveAmount"), t.taxInclusive));
    c.push_back(amount(QStringLiteral("cbc:AllowanceTotalAmount"), t.allowanceTotal));
    // Formatted before the test so that the comparison sees one form of zero. The element is
    // written if there are charges, even when they sum to zero, or if a nonzero total comes
    // without any listed charge.
    const QString chargeTotal = amt(t.chargeTotal);
    if (!m_in.charges.isEmpty() || chargeTotal != u"0.00")
        c.push_back(money(QStringLiteral("cbc:ChargeTotalAmount"), chargeTotal));
    c.push_back(amount(QStringLiteral("cbc:PrepaidAmount"), t.prepaid));
    // A zero rounding is left out altogether, while the prepaid amount above is written even at
    // zero.
    const QString rounding = amt(t.rounding);
    if (rounding != u"0.00")
        c.push_back(money(QStringLiteral("cbc:PayableRoundingAmount"), rounding));
    c.push_back(amount(QStringLiteral("cbc:PayableAmount"), t.payable));
    return el(QStringLiteral("cac:LegalMonetaryTotal"), std::move(c));
}

// Builds one InvoiceLine from figures that are already worked out. The net amount is written as
// given: a line discount is shown next to it but not subtracted here, so the input's net must
// already include its effect.
XEl Writer::line(const Line& l) const
{
    XChildren c;
    c.push_back(el(QStringLiteral("cbc:ID"), txt(l.id)));
    const QString unit = txt(l.unitCode);
    // A missing unit falls back to "PCE", so the quantity always carries a unitCode with text in
    // it.
    c.push_back(el(QStringLiteral("cbc:InvoicedQuantity"), qty(l.quantity),
                   {{QStringLiteral("unitCode"), unit.isEmpty() ? QStringLiteral("PCE") : unit}}));
    c.push_back(amount(QStringLiteral("cbc:LineExtensionAmount"), l.net));
    if (!txt(l.lineDiscount).isEmpty()) {
        c.push_back(el(QStringLiteral("cac:AllowanceCharge"),
                       XChildren{el(QStringLiteral("cbc:ChargeIndicator"), QStringLiteral("false")),
                                 el(QStringLiteral("cbc:AllowanceChargeReasonCode"), QStringLiteral("95")),
                                 el(QStringLiteral("cbc:AllowanceChargeReason"), QStringLiteral("discount")),
                                 amount(QStringLiteral("cbc:Amount"), l.lineDiscount)}));
    }
    // Within a line, RoundingAmount carries the line total from the input, beside the line's VAT.
    // It is unrelated to the document's PayableRoundingAmount.
    c.push_back(el(QStringLiteral("cac:TaxTotal"), XChildren{amount(QStringLiteral("cbc:TaxAmount"), l.vat),
                                                             amount(QStringLiteral("cbc:RoundingAmount"), l.total)}));
    XChildren item;
    item.push_back(el(QStringLiteral("cbc:Name"), txt(l.name)));
    const QString sku = txt(l.sku);
    if (!sku.isEmpty())
        item.push_back(one(QStringLiteral("cac:SellersItemIdentification"), el(QStringLiteral("cbc:ID"), sku)));
    const QString gtin = txt(l.gtin);
    if (!gtin.isEmpty()) {
        item.push_back(one(QStringLiteral("cac:StandardItemIdentification"),
                           el(QStringLiteral("cbc:ID"), gtin, {{QStringLiteral("schemeID"), QStringLiteral("GTIN")}})));
    }
    item.push_back(el(QStringLiteral("cac:ClassifiedTaxCategory"),
                      XChildren{el(QStringLiteral("cbc:ID"), l.taxCategory),
                                el(QStringLiteral("cbc:Percent"), pct(l.taxRate)),
                                one(QStringLiteral("cac:TaxScheme"), el(QStringLiteral("cbc:ID"), QStringLiteral("VAT")))}));
    c.push_back(el(QStringLiteral("cac:Item"), std::move(item)));

    XChildren priceEl;
    // The net unit price is what goes into PriceAmount. Gross price and discount only explain it
    // below, and nothing here checks that gross minus discount gives net.
    priceEl.push_back(money(QStringLiteral("cbc:PriceAmount"), price(l.netUnitPrice)));
    const QString discount = txt(l.priceDiscount);
    const QString gross = txt(l.grossUnitPrice);
    // Either value is enough for the allowance block. With a gross of "12" and no discount, Amount
    // is made from "0" and BaseAmount from "12"; with a discount of "1" and no gross, Amount is
    // made from "1" and BaseAmount is left out.
    if (!discount.isEmpty() || !gross.isEmpty()) {
        XChildren ac;
        ac.push_back(el(QStringLiteral("cbc:ChargeIndicator"), QStringLiteral("false")));
        ac.push_back(el(QStringLiteral("cbc:AllowanceChargeReason"), QStringLiteral("discount")));
        ac.push_back(money(QStringLiteral("cbc:Amount"), price(discount.isEmpty() ? QStringLiteral("0") : discount)));
        if (!gross.isEmpty())
            ac.push_back(money(QStringLiteral("cbc:BaseAmount"), price(l.grossUnitPrice)));
        priceEl.push_back(el(QStringLiteral("cac:AllowanceCharge"), std::move(ac)));
    }
    c.push_back(el(QStringLiteral("cac:Price"), std::move(priceEl)));
    return el(QStringLiteral("cac:InvoiceLine"), std::move(c));
}

// Shows a prepayment as an extra invoice line whose own quantity, price and amounts are zero, so
// it adds nothing to the sum of the lines. The prepaid figures appear only in the TaxSubtotal, and
// the DocumentReference names the earlier document.
XEl Writer::prepaymentLine(const Prepayment& p, qsizetype index) const
{
    const QString zero = QStringLiteral("0.00");
    XChildren c;
    // Numbering goes on after the ordinary lines: with 3 lines, the prepayment at index 0 gets ID
    // 4 and the next gets 5. This fits input line ids that run from 1 without gaps.
    c.push_back(el(QStringLiteral("cbc:ID"), QString::number(m_in.lines.size() + index + 1)));
    c.push_back(el(QStringLiteral("cbc:InvoicedQuantity"), zero, {{QStringLiteral("unitCode"), QStringLiteral("PCE")}}));
    c.push_back(money(QStringLiteral("cbc:LineExtensionAmount"), zero));
    c.push_back(el(QStringLiteral("cac:DocumentReference"),
                   XChildren{el(QStringLiteral("cbc:ID"), txt(p.number)), el(QStringLiteral("cbc:IssueDate"), txt(p.issueDate)),
                             el(QStringLiteral("cbc:IssueTime"), txt(p.issueTime)),
                             el(QStringLiteral("cbc:DocumentTypeCode"), QStringLiteral("386"))}));
    c.push_back(el(QStringLiteral("cac:TaxTotal"),
                   XChildren{money(QStringLiteral("cbc:TaxAmount"), zero), money(QStringLiteral("cbc:RoundingAmount"), zero),
                             el(QStringLiteral("cac:TaxSubtotal"),
                                XChildren{amount(QStringLiteral("cbc:TaxableAmount"), p.taxable),
                                          amount(QStringLiteral("cbc:TaxAmount"), p.tax),
                                          taxCategory(p.taxCategory, p.taxRate)})}));
    c.push_back(el(QStringLiteral("cac:Item"),
                   XChildren{el(QStringLiteral("cbc:Name"), QStringLiteral("Prepayment adjustment")),
                             el(QStringLiteral("cac:ClassifiedTaxCategory"),
                                XChildren{el(QStringLiteral("cbc:ID"), p.taxCategory),
                                          el(QStringLiteral("cbc:Percent"), pct(p.taxRate)),
                                          one(QStringLiteral("cac:TaxScheme"),
                                              el(QStringLiteral("cbc:ID"), QStringLiteral("VAT")))})}));
    c.push_back(one(QStringLiteral("cac:Price"), money(QStringLiteral("cbc:PriceAmount"), zero)));
    return el(QStringLiteral("cac:InvoiceLine"), std::move(c));
}

XEl Writer::document() const
{
    const EInvoiceInput& in = m_in;
    XChildren c;
    // Only saves reallocations; optional and repeated blocks may take the list beyond this size.
    c.reserve(32 + size_t(in.lines.size()));
    c.push_back(el(QStringLiteral("cbc:ProfileID"), QStringLiteral("reporting:1.0")));
    c.push_back(el(QStringLiteral("cbc:ID"), txt(in.number)));
    c.push_back(el(QStringLiteral("cbc:UUID"), txt(in.uuid)));
    c.push_back(el(QStringLiteral("cbc:IssueDate"), txt(in.issueDate)));
    c.push_back(el(QStringLiteral("cbc:IssueTime"), txt(in.issueTime)));
    c.push_back(opt(QStringLiteral("cbc:DueDate"), in.dueDate));
    c.push_back(el(QStringLiteral("cbc:InvoiceTypeCode"), in.typeCode, {{QStringLiteral("name"), typeName(in)}}));
    c.push_back(opt(QStringLiteral("cbc:Note"), in.notes));
    c.push_back(el(QStringLiteral("cbc:DocumentCurrencyCode"), m_cur));
    c.push_back(el(QStringLiteral("cbc:TaxCurrencyCode"), QStringLiteral("SAR")));
    const QString po = txt(in.poReference);
    if (!po.isEmpty())
        c.push_back(one(QStringLiteral("cac:OrderReference"), el(QStringLiteral("cbc:ID"), po)));
    // A reference without a number is dropped together with its issue date, as the date alone
    // would not identify a document.
    if (in.billingReference && !txt(in.billingReference->number).isEmpty()) {
        c.push_back(one(QStringLiteral("cac:BillingReference"),
                        el(QStringLiteral("cac:InvoiceDocumentReference"),
                           XChildren{el(QStringLiteral("cbc:ID"), txt(in.billingReference->number)),
                                     opt(QStringLiteral("cbc:IssueDate"), in.billingReference->issueDate)})));
    }
    const QString contract = txt(in.contractNo);
    if (!contract.isEmpty())
        c.push_back(one(QStringLiteral("cac:ContractDocumentReference"), el(QStringLiteral("cbc:ID"), contract)));
    // The counter is a plain number, although the element that carries it is cbc:UUID. The
    // document's own UUID is the one written directly under the root.
    c.push_back(el(QStringLiteral("cac:AdditionalDocumentReference"),
                   XChildren{el(QStringLiteral("cbc:ID"), QStringLiteral("ICV")),
                             el(QStringLiteral("cbc:UUID"), QString::number(in.icv))}));
    // The hash text from the input is embedded as it is, apart from normalising; it is neither
    // computed nor decoded here.
    c.push_back(el(QStringLiteral("cac:AdditionalDocumentReference"),
                   XChildren{el(QStringLiteral("cbc:ID"), QStringLiteral("PIH")),
                             one(QStringLiteral("cac:Attachment"),
                                 el(QStringLiteral("cbc:EmbeddedDocumentBinaryObject"), txt(in.pih),
                                    {{QStringLiteral("mimeCode"), QStringLiteral("text/plain")}}))}));
    c.push_back(el(QStringLiteral("cac:Signature"),
                   XChildren{el(QStringLiteral("cbc:ID"), QStringLiteral("urn:oasis:names:specification:ubl:signature:Invoice")),
                             el(QStringLiteral("cbc:SignatureMethod"),
                                QStringLiteral("urn:oasis:names:specification:ubl:dsig:enveloped:xades"))}));
    c.push_back(sellerParty());
    c.push_back(buyerParty());
    const QString supply = txt(in.supplyDate);
    const QString supplyEnd = txt(in.supplyEndDate);
    // Either date is enough for a Delivery block, and opt leaves out the one that is blank.
    if (!supply.isEmpty() || !supplyEnd.isEmpty()) {
        c.push_back(el(QStringLiteral("cac:Delivery"),
                       XChildren{opt(QStringLiteral("cbc:ActualDeliveryDate"), supply),
                                 opt(QStringLiteral("cbc:LatestDeliveryDate"), supplyEnd)}));
    }
    if (!in.paymentMeans.isEmpty()) {
        for (int i = 0; i < in.paymentMeans.size(); ++i)
            c.push_back(paymentMeans(in.paymentMeans[i], i));
    } else if (isNote(in.typeCode)) {
        // A note without any payment means still needs a place for its reason, so a stand-alone
        // entry with code "1" and no account is written at index 0. Other document types get no
        // PaymentMeans at all.
        c.push_back(paymentMeans(PaymentMeans{QStringLiteral("1"), {}}, 0));
    }
    for (const auto& a : in.allowances)
        c.push_back(docAllowanceCharge(a, false));
    for (const auto& a : in.charges)
        c.push_back(docAllowanceCharge(a, true));
    // Two tax totals follow each other. This one is in SAR and has no subtotals; the next is in
    // the document currency and carries the breakdown. qrFieldsFromDoc tells them apart by that
    // breakdown, so adding subtotals here would make it pick the SAR figure.
    c.push_back(one(QStringLiteral("cac:TaxTotal"),
                    el(QStringLiteral("cbc:TaxAmount"), amt(in.totals.taxTotalSar),
                       {{QStringLiteral("currencyID"), QStringLiteral("SAR")}})));
    XChildren taxTotal;
    taxTotal.push_back(amount(QStringLiteral("cbc:TaxAmount"), in.totals.taxTotal));
    // With no subtotals in the input, neither tax total has a breakdown, and the QR reader falls
    // back to matching currencyID with the document currency.
    for (const auto& s : in.totals.subtotals) {
        taxTotal.push_back(el(QStringLiteral("cac:TaxSubtotal"),
                              XChildren{amount(QStringLiteral("cbc:TaxableAmount"), s.taxable),
                                        amount(QStringLiteral("cbc:TaxAmount"), s.tax),
                                        taxCategory(s.category, s.rate, s.exemptionCode, s.exemptionReason)}));
    }
    c.push_back(el(QStringLiteral("cac:TaxTotal"), std::move(taxTotal)));
    c.push_back(legalMonetaryTotal());
    for (const auto& l : in.lines)
        c.push_back(line(l));
    // Prepayment lines come after all ordinary lines, in the order that their numbering assumes.
    for (qsizetype i = 0; i < in.prepayments.size(); ++i)
        c.push_back(prepaymentLine(in.prepayments[i], i));

    // The root name has no prefix and takes its namespace from the default xmlns. No element built
    // here uses the ext prefix, but its declaration is part of the root's text, so removing it
    // would change the serialised bytes.
    return el(QStringLiteral("Invoice"), std::move(c),
              {{QStringLiteral("xmlns"), kInvoiceNs},
               {QStringLiteral("xmlns:cac"), kCacNs},
               {QStringLiteral("xmlns:cbc"), kCbcNs},
               {QStringLiteral("xmlns:ext"), kExtNs}});
}

} // namespace

// Common clean-up for free text: characters first, then line ends, then trimming. Empty input
// returns at once.
QString txt(const QString& text)
{
    if (text.isEmpty())
        return QString();
    QString s = xmlChars(text);
    // Pairs are replaced before single carriage returns; the other way round, each "\r\n" would
    // become two line feeds. So "a\r\nb\rc" gives "a\nb\nc". An XML parser also turns a literal
    // carriage return into a line feed, so the text reads back as written.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    return jsTrim(s);
}

// Appends one digit per flag to the subtype, and the position tells which flag it is, so the order
// is fixed. Subtype "01" with only exportFlag set gives "0100100". The subtype is not checked or
// padded.
QString typeName(const EInvoiceInput& input)
{
    const auto d = [](bool f) { return f ? u'1' : u'0'; };
    const Flags& f = input.flags;
    return input.subtype + d(f.thirdParty) + d(f.nominal) + d(f.exportFlag) + d(f.summary) + d(f.selfBilled);
}

// The Writer is a temporary that refers to the input only during this call; the returned tree is
// built as a value.
XEl invoiceTree(const EInvoiceInput& input)
{
    return Writer(input).document();
}

// The declaration is put in front of the serialised tree with nothing added between them. The
// result has no QR reference; qrBlock supplies that text separately.
QString buildInvoiceXml(const EInvoiceInput& input)
{
    return QString::fromLatin1(kXmlDeclaration) + serialize(invoiceTree(input));
}

} // namespace einvoice
