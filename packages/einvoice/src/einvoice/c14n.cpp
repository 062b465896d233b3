/*
 * Parses invoice XML with libxml2 and writes it back in canonical form, leaving out the elements
 * that invoiceHashExclusions picks, so the text can serve for the invoice hash. The parse
 * functions normalise line ends first, then hand the libxml2 tree to an XmlDocument, which owns
 * and frees it. canonicalize walks that tree through renderElement and renderChildren, passing
 * down the namespace bindings in scope and appending to one output string. The remaining functions
 * are read-only queries on nodes, and the exclusion test is built on them. Node pointers and
 * string views point into the tree, so the document must outlive them.
 */
#include "einvoice/c14n.h"

#include "einvoice/errors.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <utility>

namespace einvoice {

namespace {

// libxml2 gives null for an absent prefix, URI or content; it becomes an empty view here, so a
// default namespace has the prefix "".
std::string_view sv(const xmlChar* s)
{
    return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

using Scope = std::vector<std::pair<std::string_view, std::string_view>>;

std::string_view lookup(const Scope& scope, std::string_view prefix)
{
    for (auto it = scope.rbegin(); it != scope.rend(); ++it) {
        if (it->first == prefix)
            return it->second;
    }
    // An unbound prefix and a default namespace undone by xmlns="" both give an empty URI, which
    // renderElement relies on when it compares bindings.
    return {};
}

// Overwrites an existing binding, so a scope holds one entry per prefix, the innermost.
void set(Scope& scope, std::string_view prefix, std::string_view uri)
{
    for (auto& entry : scope) {
        if (entry.first == prefix) {
            entry.second = uri;
            return;
        }
    }
    scope.emplace_back(prefix, uri);
}

bool isAscii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Orders texts by UTF-16 code units, as the canonical form requires; UTF-8
// byte order only differs from it outside ASCII.
int compareUtf16(std::string_view a, std::string_view b)
{
    // ASCII bytes equal their UTF-16 units, so the common case needs no conversion.
    if (isAscii(a) && isAscii(b))
        return a.compare(b);
    const QString qa = QString::fromUtf8(a.data(), qsizetype(a.size()));
    const QString qb = QString::fromUtf8(b.data(), qsizetype(b.size()));
    return QString::compare(qa, qb, Qt::CaseSensitive);
}

void appendQName(std::string& out, const xmlNode* node)
{
    if (node->ns && node->ns->prefix) {
        out += sv(node->ns->prefix);
        out += ':';
    }
    out += sv(node->name);
}

// Appends `s` with the characters that `replacement` maps escaped; runs of
// plain characters are copied at once.
template <typename Replacement>
void appendEscaped(std::string& out, std::string_view s, Replacement replacement)
{
    // Index of the first byte not copied yet. For "a<b", the match at 1 appends "a" and "&lt;" and
    // moves this to 2, and the final append adds "b". Going byte by byte is sound because the
    // mapped characters are ASCII, which never occurs inside a multi-byte UTF-8 sequence.
    size_t plain = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (const char* r = replacement(s[i])) {
            out.append(s.data() + plain, i - plain);
            out += r;
            plain = i + 1;
        }
    }
    out.append(s.data() + plain, s.size() - plain);
}

void escapeText(std::string& out, std::string_view s)
{
    appendEscaped(out, s, [](char c) -> const char* {
        switch (c) {
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        // Raw carriage returns are gone before parsing, so one found here came from a character
        // reference such as &#13; and must be written as a reference again.
        case '\r': return "&#xD;";
        default: return nullptr;
        }
    });
}

void escapeAttr(std::string& out, std::string_view s)
{
    appendEscaped(out, s, [](char c) -> const char* {
        switch (c) {
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '"': return "&quot;";
        // Written raw, a tab or line feed in an attribute would be read back as a space.
        case '\t': return "&#x9;";
        case '\n': return "&#xA;";
        case '\r': return "&#xD;";
        default: return nullptr;
        }
    });
}

void appendPi(std::string& out, const xmlNode* node)
{
    out += "<?";
    out += sv(node->name);
    const std::string_view text = sv(node->content);
    // With no content the space is dropped too, giving "<?name?>".
    if (!text.empty()) {
        out += ' ';
        out += text;
    }
    out += "?>";
}

// One attribute prepared for sorting and writing: uri and local decide the order, prefix is only
// written out.
struct Attr
{
    const xmlAttr* attr;
    std::string_view prefix;
    std::string_view local;
    std::string_view uri;
};

void renderElement(const xmlNode* node, const Scope& inherited, std::string& out);

void renderChildren(const xmlNode* node, const Scope& scope, std::string& out)
{
    for (const xmlNode* c = node->children; c; c = c->next) {
        switch (c->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            // CDATA sections lose their markers and are escaped like text: <![CDATA[a<b]]> becomes
            // a&lt;b.
            escapeText(out, sv(c->content));
            break;
        case XML_PI_NODE:
            appendPi(out, c);
            break;
        case XML_ELEMENT_NODE:
            // Only the element is skipped; white space text before and after it is still written
            // and so counts in the result.
            if (!invoiceHashExclusions(c))
                renderElement(c, scope, out);
            break;
        default:
            break; // comments and anything else are not part of the canonical form
        }
    }
}

void renderElement(const xmlNode* node, const Scope& inherited, std::string& out)
{
    // A copy for each element, so its declarations reach its descendants but not its siblings.
    Scope scope = inherited;
    std::vector<std::pair<std::string_view, std::string_view>> decls;
    for (const xmlNs* ns = node->nsDef; ns; ns = ns->next) {
        const std::string_view prefix = sv(ns->prefix);
        const std::string_view uri = sv(ns->href);
        set(scope, prefix, uri);
        // Declares only what changes: a child repeating its parent's binding writes nothing, while
        // one binding the prefix to another URI does. xmlns="" is written under a default
        // namespace but dropped where none is in force, as both sides are then empty.
        if (lookup(inherited, prefix) != uri)
            decls.emplace_back(prefix, uri);
    }
    std::vector<Attr> attrs;
    for (const xmlAttr* a = node->properties; a; a = a->next) {
        Attr entry{a, {}, sv(a->name), {}};
        if (a->ns && a->ns->prefix) {
            entry.prefix = sv(a->ns->prefix);
        } else if (const auto colon = entry.local.find(':'); colon != std::string_view::npos) {
            // A prefix declared nowhere stays part of the name as written.
            entry.prefix = entry.local.substr(0, colon);
            entry.local = entry.local.substr(colon + 1);
        }
        // Needs the scope with this element's own declarations already added. For foo:bar with foo
        // undeclared the URI stays empty, so it sorts by "bar" and is still written as foo:bar.
        if (!entry.prefix.empty())
            entry.uri = lookup(scope, entry.prefix);
        attrs.push_back(entry);
    }
    // The default declaration has an empty prefix and therefore comes first.
    if (decls.size() > 1) {
        std::sort(decls.begin(), decls.end(),
                  [](const auto& x, const auto& y) { return compareUtf16(x.first, y.first) < 0; });
    }
    // Attributes without a prefix have an empty URI, so they precede those in a namespace: n:a, c,
    // b is written as b, c, n:a.
    if (attrs.size() > 1) {
        std::stable_sort(attrs.begin(), attrs.end(), [](const Attr& x, const Attr& y) {
            const int byUri = compareUtf16(x.uri, y.uri);
            return byUri != 0 ? byUri < 0 : compareUtf16(x.local, y.local) < 0;
        });
    }

    out += '<';
    appendQName(out, node);
    for (const auto& [prefix, uri] : decls) {
        if (prefix.empty()) {
            out += " xmlns=\"";
        } else {
            out += " xmlns:";
            out += prefix;
            out += "=\"";
        }
        escapeAttr(out, uri);
        out += '"';
    }
    for (const Attr& a : attrs) {
        out += ' ';
        if (!a.prefix.empty()) {
            out += a.prefix;
            out += ':';
        }
        out += a.local;
        out += "=\"";
        for (const xmlNode* v = a.attr->children; v; v = v->next) {
            if (v->type == XML_TEXT_NODE)
                escapeAttr(out, sv(v->content));
        }
        out += '"';
    }
    // There is no short form for empty elements: <a/> is written as <a></a>.
    out += '>';
    renderChildren(node, scope, out);
    out += "</";
    appendQName(out, node);
    out += '>';
}

void appendTextOf(const xmlNode* node, std::string& out)
{
    if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
        out += sv(node->content);
        return;
    }
    if (node->type != XML_ELEMENT_NODE && node->type != XML_DOCUMENT_NODE)
        return;
    for (const xmlNode* c = node->children; c; c = c->next)
        appendTextOf(c, out);
}

QByteArray normalizeEolBytes(QByteArray bytes)
{
    if (!bytes.contains('\r'))
        return bytes;
    // Pairs must go first; replacing single carriage returns first would turn each "\r\n" into two
    // line feeds.
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    return bytes;
}

bool declaresEntities(xmlDoc* doc)
{
    for (xmlDtd* dtd : {doc->intSubset, doc->extSubset}) {
        if (!dtd)
            continue;
        for (const xmlNode* n = dtd->children; n; n = n->next) {
            if (n->type == XML_ENTITY_DECL)
                return true;
        }
    }
    return false;
}

} // namespace

XmlDocument::XmlDocument(_xmlDoc* doc)
    : m_doc(doc)
{
}

XmlDocument::~XmlDocument()
{
    if (m_doc)
        xmlFreeDoc(m_doc);
}

XmlDocument::XmlDocument(XmlDocument&& other) noexcept
    : m_doc(std::exchange(other.m_doc, nullptr))
{
}

XmlDocument& XmlDocument::operator=(XmlDocument&& other) noexcept
{
    // Without this test, self-assignment would free the tree and then keep the pointer to it.
    if (this != &other) {
        if (m_doc)
            xmlFreeDoc(m_doc);
        m_doc = std::exchange(other.m_doc, nullptr);
    }
    return *this;
}

// Null for a moved-from document.
const XmlNode* XmlDocument::root() const
{
    return m_doc ? xmlDocGetRootElement(m_doc) : nullptr;
}

QString normalizeEol(const QString& text)
{
    if (!text.contains(u'\r'))
        return text;
    QString s = text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    return s;
}

XmlDocument parseXml(const QString& text)
{
    return parseXmlUtf8(text.toUtf8());
}

XmlDocument parseXmlUtf8(QByteArray utf8)
{
    if (utf8.startsWith("\xEF\xBB\xBF"))
        utf8.remove(0, 3);
    utf8 = normalizeEolBytes(std::move(utf8));

    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt)
        throw FormatError(QStringLiteral("XML parser unavailable"));
    // No network, no external entities, no DTD loading; errors are collected
    // in the context instead of being printed.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    // Naming UTF-8 here overrides any encoding given in the XML declaration, which matters for
    // text that parseXml has re-encoded.
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, utf8.constData(), int(utf8.size()), nullptr, "UTF-8", options);
    QString message;
    if (!doc || !ctxt->wellFormed) {
        // The error belongs to the parser context, so its text is copied into message before the
        // context is freed.
        const xmlError* err = xmlCtxtGetLastError(ctxt);
        message = err && err->message ? QString::fromUtf8(err->message).trimmed() : QStringLiteral("not well-formed");
        if (err)
            message += QStringLiteral(" (line %1)").arg(err->line);
    }
    xmlFreeParserCtxt(ctxt);
    if (!message.isEmpty() || !doc) {
        if (doc)
            xmlFreeDoc(doc);
        throw FormatError(QStringLiteral("XML is not well-formed: ") + message);
    }
    // Takes ownership before the entity check, so that its throw also frees the tree.
    XmlDocument result(doc);
    // Entity declarations could expand without bound when rendered, and no
    // invoice uses them.
    if (declaresEntities(doc))
        throw FormatError(QStringLiteral("XML entity declarations are not accepted"));
    return result;
}

std::string canonicalize(const XmlDocument& document)
{
    std::string out;
    if (!document.doc())
        return out;
    out.reserve(16384);
    bool rootWritten = false;
    // Processing instructions outside the root get a line feed between them and the root: after
    // those before it, before those after it. Comments and the document type are dropped, and
    // nothing follows the root's end tag if no instruction does.
    for (const xmlNode* n = document.doc()->children; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE) {
            renderElement(n, Scope{}, out);
            rootWritten = true;
        } else if (n->type == XML_PI_NODE) {
            if (rootWritten)
                out += '\n';
            appendPi(out, n);
            if (!rootWritten)
                out += '\n';
        }
    }
    return out;
}

// Unlike the queries below, this needs a non-null element. The result is a copy and may outlive
// the document.
std::string uriOf(const XmlNode* element)
{
    if (element->ns && element->ns->href)
        return std::string(sv(element->ns->href));
    return {};
}

// Matches by namespace URI, whatever prefix the document uses; an element in no namespace matches
// only an empty namespaceUri.
bool isEl(const XmlNode* element, std::string_view namespaceUri, std::string_view localName)
{
    if (!element || element->type != XML_ELEMENT_NODE || sv(element->name) != localName)
        return false;
    const std::string_view uri = element->ns ? sv(element->ns->href) : std::string_view();
    return uri == namespaceUri;
}

std::vector<const XmlNode*> childElements(const XmlNode* element)
{
    std::vector<const XmlNode*> out;
    if (!element)
        return out;
    for (const xmlNode* c = element->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE)
            out.push_back(c);
    }
    return out;
}

// Joins the text of all descendants in document order, unescaped and untrimmed: <a>1<b>2</b>3</a>
// gives "123".
std::string textOf(const XmlNode* node)
{
    std::string out;
    if (node)
        appendTextOf(node, out);
    return out;
}

// Applied by renderChildren at every depth below the root. A document reference is left out only
// if a direct ID child reads exactly "QR"; surrounding spaces or another ID keep it in.
bool invoiceHashExclusions(const XmlNode* element)
{
    if (isEl(element, kExtNs, "UBLExtensions") || isEl(element, kCacNs, "Signature"))
        return true;
    if (isEl(element, kCacNs, "AdditionalDocumentReference")) {
        for (const xmlNode* c = element->children; c; c = c->next) {
            if (c->type == XML_ELEMENT_NODE && isEl(c, kCbcNs, "ID") && textOf(c) == "QR")
                return true;
        }
    }
    return false;
}

} // namespace einvoice
