/*
 * Writes an invoice tree once and returns the XML together with the canonical form and the QR
 * values. The serializer yields the text and, where it can, the canonical form; only then does
 * QrReader walk the same tree for the QR values. The two optional results stand or fall together:
 * when either cannot be settled from the tree, both stay empty and only the XML is filled.
 */
#include "einvoice/written_invoice.h"

#include "einvoice/canonical_writer.h"
#include "einvoice/ubl_writer.h"

#include <initializer_list>

namespace einvoice {

namespace {

using Step = std::pair<std::string_view, const char*>;

// Wraps the characters without copying them, so the result is valid only as long as the storage
// behind `s`.
QLatin1String latin1(std::string_view s)
{
    return QLatin1String(s.data(), qsizetype(s.size()));
}

// The QR values read from the tree the way qrFieldsFromDoc reads them from
// the parsed text: first matching child at each step, texts as a parser
// reads them back. None when a value needs the parser.
class QrReader
{
public:
    explicit QrReader(const XEl& root)
        : m_root(root)
        , m_ns(rootNamespaces(root))
    {
    }

    std::optional<QrFields> read()
    {
        QrFields f;
        const XEl* party = find(&m_root, {{kCacNs, "AccountingSupplierParty"}, {kCacNs, "Party"}});
        f.sellerName = textAt(party, {{kCacNs, "PartyLegalEntity"}, {kCbcNs, "RegistrationName"}});
        f.vatNumber = textAt(party, {{kCacNs, "PartyTaxScheme"}, {kCbcNs, "CompanyID"}});
        // A missing date or time reads as an empty text, so the "T" is there even when both are
        // absent.
        f.timestamp = textAt(&m_root, {{kCbcNs, "IssueDate"}}) + u'T' + textAt(&m_root, {{kCbcNs, "IssueTime"}});
        f.total = textAt(&m_root, {{kCacNs, "LegalMonetaryTotal"}, {kCbcNs, "PayableAmount"}});
        const XEl* currencyEl = find(&m_root, {{kCbcNs, "DocumentCurrencyCode"}});
        if (!currencyEl)
            return std::nullopt; // the parsing path reports it
        const QString currency = jsTrim(textOf(currencyEl));

        // A TaxTotal with a TaxSubtotal wins whatever its currency, even when one without a
        // subtotal comes before it.
        const XEl* chosen = nullptr;
        for (const auto& c : m_root.children) {
            if (c && is(*c, kCacNs, "TaxTotal") && find(&*c, {{kCacNs, "TaxSubtotal"}})) {
                chosen = &*c;
                break;
            }
        }
        // Without a subtotal anywhere, the document currency decides: the first TaxTotal whose
        // TaxAmount carries that currencyID is taken.
        if (!chosen) {
            for (const auto& c : m_root.children) {
                if (!c || !is(*c, kCacNs, "TaxTotal"))
                    continue;
                const XEl* amount = find(&*c, {{kCbcNs, "TaxAmount"}});
                if (amount && attribute(*amount, QStringLiteral("currencyID")) == currency) {
                    chosen = &*c;
                    break;
                }
            }
        }
        f.vat = chosen ? textAt(chosen, {{kCbcNs, "TaxAmount"}}) : QString();
        // Checked after the last read because each textOf or attribute call may have cleared the
        // flag; one unsettled value discards the whole set.
        if (!m_ok)
            return std::nullopt;
        return f;
    }

private:
    bool is(const XEl& e, std::string_view uri, const char* local) const
    {
        // The prefix itself does not matter: "cac:Party" is compared as "Party", and the full name
        // is resolved to its namespace through the root's declarations.
        const qsizetype colon = e.name.indexOf(u':');
        const QStringView name = colon < 0 ? QStringView(e.name) : QStringView(e.name).mid(colon + 1);
        return name == QLatin1String(local) && m_ns.uriOf(e.name) == latin1(uri);
    }

    const XEl* find(const XEl* from, std::initializer_list<Step> path) const
    {
        // There is no backtracking. If the first match of one step lacks the next step, a later
        // sibling that has it is not tried, and the result is null.
        const XEl* cur = from;
        for (const Step& step : path) {
            if (!cur)
                return nullptr;
            const XEl* next = nullptr;
            // A text element has no element children once parsed.
            if (!(cur->text && !cur->text->isEmpty())) {
                for (const auto& c : cur->children) {
                    if (c && is(*c, step.first, step.second)) {
                        next = &*c;
                        break;
                    }
                }
            }
            cur = next;
        }
        return cur;
    }

    // The parsed text of a leaf element; elements with children are not
    // read for the QR by this writer's invoices, so they need the parser.
    QString textOf(const XEl* e)
    {
        if (!(e->text && !e->text->isEmpty())) {
            for (const auto& c : e->children) {
                if (c)
                    m_ok = false;
            }
        }
        // An element without a text reads as empty, the same result textAt gives for an element
        // that is not found.
        const std::optional<QString> t = readBackText(e->text.value_or(QString()));
        if (!t)
            m_ok = false;
        return t.value_or(QString());
    }

    QString textAt(const XEl* from, std::initializer_list<Step> path)
    {
        const XEl* e = find(from, path);
        return e ? textOf(e) : QString();
    }

    QString attribute(const XEl& e, const QString& name)
    {
        for (const auto& [n, value] : e.attributes) {
            if (n == name) {
                const std::optional<QString> v = readBackAttribute(value);
                if (!v)
                    m_ok = false;
                return v.value_or(QString());
            }
        }
        return {};
    }

    const XEl& m_root;
    RootNamespaces m_ns;
    // Cleared by a value the tree cannot settle and not set back, so one reader serves one read().
    bool m_ok = true;
};

} // namespace

WrittenInvoice writeInvoice(const EInvoiceInput& input)
{
    return writeInvoiceTree(invoiceTree(input));
}

WrittenInvoice writeInvoiceTree(const XEl& root)
{
    SerializedXml serialized = serializeWithCanonical(root, kXmlDeclaration);
    WrittenInvoice out;
    out.xml = std::move(serialized.text);
    if (serialized.canonical) {
        // The canonical form is handed over only once the QR values are known, which keeps the
        // pair complete or absent.
        out.qrFields = QrReader(root).read();
        if (out.qrFields)
            out.canonical = std::move(serialized.canonical);
    }
    return out;
}

} // namespace einvoice
