/*
 * Walks an XEl tree once and writes two things side by side: the XML text and the canonical form
 * of that same text. The canonical side works from the escaped form of each value, so it follows
 * what a parser would read rather than the raw value. One flag gives up the canonical form for
 * good as soon as something needs a real parser; another mutes it inside an element that is left
 * out. The text is written in full whatever the flags say. Element prefixes are resolved against
 * the root's declarations alone, which are collected before the walk starts.
 */
#include "einvoice/canonical_writer.h"

#include "einvoice/c14n.h"

#include <algorithm>
#include <vector>

namespace einvoice {

namespace {

const QString kXmlns = QStringLiteral("xmlns");

bool isDeclaration(const QString& name)
{
    // The colon is part of the test, so a name such as "xmlnsx" counts as an ordinary attribute.
    return name == kXmlns || name.startsWith(QStringLiteral("xmlns:"));
}

QString prefixOfDeclaration(const QString& name)
{
    // mid(6) skips the six characters of "xmlns:", so "xmlns:cac" gives "cac"; the default
    // declaration gives the empty prefix.
    return name == kXmlns ? QString() : name.mid(6);
}

// Returns a view into the caller's characters, so the string behind it must outlive the result. A
// name without a colon comes back whole, which is how uriOf tells that there is no prefix.
QStringView localName(QStringView qualifiedName)
{
    // Names are short: a plain loop beats the general search.
    for (qsizetype i = 0; i < qualifiedName.size(); ++i) {
        if (qualifiedName[i] == u':')
            return qualifiedName.mid(i + 1);
    }
    return qualifiedName;
}

// The text a parser reads from `written` (escaped UTF-8 as the writer puts
// it in an element text or attribute value), or none when only a parser can
// settle it: an entity other than the four the writer uses, a character XML
// does not allow, or white space in an attribute, which the parser
// normalises.
std::optional<std::string> parsedFrom(std::string_view written, bool attribute)
{
    std::string out;
    out.reserve(written.size());
    const char* p = written.data();
    const qsizetype n = qsizetype(written.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed,
        // and would pass for control characters below.
        const auto c = static_cast<unsigned char>(p[i]);
        if (c == '&') {
            const std::string_view rest(p + i, size_t(n - i));
            if (rest.starts_with("&amp;")) {
                out += '&';
                // The loop's own ++i takes the last character of the entity, so each skip here is
                // the entity's length less one: 4 for the five characters of "&amp;".
                i += 4;
            } else if (rest.starts_with("&lt;")) {
                out += '<';
                i += 3;
            } else if (rest.starts_with("&gt;")) {
                out += '>';
                i += 3;
            } else if (rest.starts_with("&quot;")) {
                out += '"';
                i += 5;
            } else {
                return std::nullopt;
            }
            continue;
        }
        // A carriage return stops here even in element text, because a parser would turn it into a
        // line feed. In an attribute tab and line feed stop too, while a plain space (0x20)
        // passes.
        if (c < 0x20 && (attribute || (c != '\t' && c != '\n')))
            return std::nullopt;
        if (c == '<' || (attribute && c == '"'))
            return std::nullopt;
        // The mask clears the lowest bit, so the third bytes 0xBE and 0xBF both match. U+FFFD (EF
        // BF BD) gives 0xBC and passes.
        if (c == 0xEF && i + 2 < n && static_cast<unsigned char>(p[i + 1]) == 0xBF
            && (static_cast<unsigned char>(p[i + 2]) & 0xFE) == 0xBE)
            return std::nullopt; // U+FFFE and U+FFFF
        out += char(c);
    }
    return out;
}

// Gives false in the cases where parsedFrom gives none, so the two must be changed together. On
// false, `out` may already hold part of the value, and the caller has to give up the whole
// canonical text.
bool appendCanonical(std::string& out, std::string_view written, bool attribute)
{
    // What a parser reads (parsedFrom) as the canonical form escapes it, in
    // one pass: the common text has nothing special and is copied in runs.
    const char* p = written.data();
    const size_t n = written.size();
    // Start of the run not yet copied. For the text "a&gt;b", "a" is copied at i = 1, the entity
    // is appended, i moves to 4 and `plain` to 5, and the append after the loop adds "b".
    size_t plain = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        const bool special = c == '&' || c == '<' || c == '>' || c == '"' || c < 0x20 || c == 0xEF;
        if (!special)
            continue;
        out.append(p + plain, i - plain);
        plain = i + 1;
        if (c == '&') {
            const std::string_view rest(p + i, n - i);
            if (rest.starts_with("&amp;")) {
                out += "&amp;";
                i += 4;
            } else if (rest.starts_with("&lt;")) {
                out += "&lt;";
                i += 3;
            } else if (rest.starts_with("&gt;")) {
                // Canonical XML escapes ">" in text but not in attribute values; for the double
                // quote it is the other way round.
                out += attribute ? ">" : "&gt;";
                i += 3;
            } else if (rest.starts_with("&quot;")) {
                out += attribute ? "&quot;" : "\"";
                i += 5;
            } else {
                return false;
            }
            plain = i + 1;
        } else if (c == '<' || (attribute && c == '"')) {
            return false;
        } else if (c == '>') {
            out += attribute ? ">" : "&gt;";
        } else if (c == '"') {
            out += '"';
        } else if (c < 0x20) {
            if (attribute || (c != '\t' && c != '\n'))
                return false;
            out += char(c);
        } else { // 0xEF: U+FFFE and U+FFFF are not XML characters
            if (i + 2 < n && static_cast<unsigned char>(p[i + 1]) == 0xBF && (static_cast<unsigned char>(p[i + 2]) & 0xFE) == 0xBE)
                return false;
            out += char(c);
        }
    }
    out.append(p + plain, n - plain);
    return true;
}

// Appends the UTF-8 of `text` without a temporary for the usual ASCII text.
void appendUtf8(std::string& out, QStringView text)
{
    // One byte per UTF-16 unit is exact for ASCII. The first other character shrinks the buffer
    // back to `at` and the whole text is converted again, so no half-written copy stays behind.
    const size_t at = out.size();
    out.resize(at + size_t(text.size()));
    char* p = out.data() + at;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            out.resize(at);
            const QByteArray utf8 = text.toUtf8();
            out.append(utf8.constData(), size_t(utf8.size()));
            return;
        }
        *p++ = char(c.unicode());
    }
}

// Appends the UTF-8 of escText(text) (escAttr with `attribute`) in one pass,
// without the temporaries. Text with a surrogate is left to the general path
// and false returned, nothing appended.
bool appendEscapedUtf8(std::string& out, QStringView text, bool attribute)
{
    const size_t at = out.size();
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x80) {
            switch (c) {
            case u'&':
                out += "&amp;";
                break;
            case u'<':
                out += "&lt;";
                break;
            case u'>':
                out += "&gt;";
                break;
            case u'"':
                if (attribute)
                    out += "&quot;";
                else
                    out += '"';
                break;
            default:
                // Characters XML does not allow are dropped, as xmlChars does.
                if (c >= 0x20 || c == 0x09 || c == 0x0A || c == 0x0D)
                    out += char(c);
            }
        } else if (c < 0x800) {
            // Two bytes: U+00E9 gives 0xC0 | 0x03 = 0xC3 and 0x80 | 0x29 = 0xA9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (ch.isSurrogate()) {
            // A surrogate is half of a character that needs four bytes, which these per-unit
            // branches cannot build. Cutting back to `at` lets the caller append the whole value
            // by the other path.
            out.resize(at);
            return false;
        } else if (c < 0xFFFE) {
            // Three bytes: U+20AC gives E2 82 AC. U+FFFE and U+FFFF match no branch and are
            // dropped like the disallowed control characters.
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return true;
}

void appendSpaces(std::string& out, int count)
{
    out.append(size_t(count), ' ');
}

bool hasPresentChild(const XEl& e)
{
    // Children are optional slots; an element whose slots are all empty is written like one with
    // no children.
    return std::any_of(e.children.begin(), e.children.end(), [](const auto& c) { return c.has_value(); });
}

// Good for one run, which moves the canonical text out. m_ok only ever goes from true to false,
// while m_visible is switched off and restored as write() enters and leaves an excluded element.
// Canonical output needs both to be true.
class Writer
{
public:
    Writer(const XEl& root, std::string_view before)
        : m_ns(rootNamespaces(root))
    {
        // About 2 KB per line of an invoice; growing a large text by
        // doubling would copy it several times over.
        const size_t expected = 16384 + 2048 * root.children.size();
        // A root with 100 child slots reserves 16384 + 204800 = 221184 bytes for each buffer.
        m_text.reserve(expected);
        m_text.append(before);
        m_canonical.reserve(expected);
    }

    SerializedXml run(const XEl& root)
    {
        write(root, 0);
        SerializedXml out;
        out.text = QByteArray(m_text.data(), qsizetype(m_text.size()));
        if (m_ok)
            out.canonical = std::move(m_canonical);
        return out;
    }

private:
    void both(const char* s)
    {
        m_text.append(s);
        if (m_ok && m_visible)
            m_canonical.append(s);
    }

    void name(const QString& n)
    {
        // An offset rather than a pointer, because the append may move the buffer.
        const size_t at = m_text.size();
        appendUtf8(m_text, n);
        if (m_ok && m_visible)
            m_canonical.append(m_text, at, m_text.size() - at);
    }

    void escaped(const QString& value, bool attribute)
    {
        const size_t at = m_text.size();
        if (!appendEscapedUtf8(m_text, value, attribute))
            appendUtf8(m_text, attribute ? escAttr(value) : escText(value));
        // The view into m_text stays valid during the call, since only m_canonical grows. A
        // failure leaves the text as it is and just ends the canonical form.
        if (m_ok && m_visible
            && !appendCanonical(m_canonical, std::string_view(m_text).substr(at), attribute))
            m_ok = false;
    }

    // Besides answering, this clears m_ok when the answer or the element's namespace cannot be
    // settled here; false then means "unknown", not "keep".
    bool excluded(const XEl& e)
    {
        // Only three local names can be left out; most elements stop here.
        const QStringView local = localName(e.name);
        const bool extension = local == u"UBLExtensions";
        const bool signature = local == u"Signature";
        const bool reference = local == u"AdditionalDocumentReference";
        bool known = true;
        // Looked up before the local name is tested, so that an undeclared prefix is noticed on
        // every element that reaches this point, not just on the three candidates.
        const QString uri = m_ns.uriOf(e.name, &known);
        if (!known) {
            m_ok = false;
            return false;
        }
        if (!extension && !signature && !reference)
            return false;
        const QLatin1String ext(kExtNs.data(), qsizetype(kExtNs.size()));
        const QLatin1String cac(kCacNs.data(), qsizetype(kCacNs.size()));
        const QLatin1String cbc(kCbcNs.data(), qsizetype(kCbcNs.size()));
        if ((extension && uri == ext) || (signature && uri == cac))
            return true;
        if (reference && uri == cac) {
            for (const auto& c : e.children) {
                // An undeclared prefix yields an empty URI here, which differs from the cbc one,
                // so such a child is passed over.
                if (!c || localName(c->name) != u"ID" || m_ns.uriOf(c->name) != cbc)
                    continue;
                bool hasChildren = false;
                for (const auto& g : c->children)
                    hasChildren = hasChildren || g.has_value();
                const std::optional<QString> id = readBackText(c->text.value_or(QString()));
                // With children but no text of its own, the ID's content would be made up of its
                // descendants' text, indents included, so the decision is left to a parser. When
                // there is text, write() ignores the children and the text is all there is.
                if (!id || (hasChildren && !(c->text && !c->text->isEmpty()))) {
                    m_ok = false;
                    return false;
                }
                if (*id == u"QR")
                    return true;
            }
        }
        return false;
    }

    void write(const XEl& e, int depth)
    {
        // Kept so that the siblings after an excluded element become visible again, while anything
        // nested inside it stays hidden.
        const bool parentVisible = m_visible;
        if (m_visible && m_ok && excluded(e))
            m_visible = false;
        if (depth > 0) {
            m_text += '\n';
            appendSpaces(m_text, depth * 4);
        }
        both("<");
        name(e.name);
        attributes(e, depth == 0);
        // Text wins: when an element has non-empty text, its children are not written at all.
        if (e.text && !e.text->isEmpty()) {
            both(">");
            escaped(*e.text, false);
            close(e);
        } else if (!hasPresentChild(e)) {
            // Canonical XML has no empty-element tag, so "<a/>" in the text becomes "<a></a>" on
            // the other side.
            m_text.append("/>");
            if (m_ok && m_visible) {
                m_canonical += "></";
                m_canonical += e.name.toStdString();
                m_canonical += '>';
            }
        } else {
            both(">");
            for (const auto& c : e.children) {
                if (!c)
                    continue;
                // The line break and indent before a child are text of this
                // element, kept even when the child itself is left out.
                if (m_ok && m_visible) {
                    // Must come before the recursive call, which may hide the child. The child
                    // puts the same break and indent into m_text itself, at its own depth times
                    // four.
                    m_canonical += '\n';
                    m_canonical.append(size_t((depth + 1) * 4), ' ');
                }
                write(*c, depth + 1);
            }
            m_text += '\n';
            appendSpaces(m_text, depth * 4);
            if (m_ok && m_visible) {
                m_canonical += '\n';
                m_canonical.append(size_t(depth * 4), ' ');
            }
            close(e);
        }
        m_visible = parentVisible;
    }

    void close(const XEl& e)
    {
        both("</");
        name(e.name);
        both(">");
    }

    void attributes(const XEl& e, bool root)
    {
        // Holds the start of the last value written, so it is of use only when there is exactly
        // one attribute.
        size_t valueAt = 0;
        for (const auto& [n, value] : e.attributes) {
            m_text += ' ';
            appendUtf8(m_text, n);
            m_text.append("=\"");
            valueAt = m_text.size();
            appendUtf8(m_text, escAttr(value));
            m_text += '"';
        }
        if (!m_ok || !m_visible || e.attributes.isEmpty())
            return;
        if (e.attributes.size() == 1 && !root) {
            // One attribute needs no sorting: render it from the text just written.
            const QString& n = e.attributes.front().first;
            // A declaration below the root would change bindings that m_ns does not know about,
            // and a prefixed attribute is ordered by its namespace URI, so neither is handled
            // here.
            if (isDeclaration(n) || n.contains(u':')) {
                m_ok = false;
                return;
            }
            m_canonical += ' ';
            appendUtf8(m_canonical, n);
            m_canonical += "=\"";
            // The length stops one short of the end to leave out the closing quote just written.
            if (!appendCanonical(m_canonical, std::string_view(m_text).substr(valueAt, m_text.size() - 1 - valueAt), true)) {
                m_ok = false;
                return;
            }
            m_canonical += '"';
            return;
        }
        // Canonical order: namespace declarations by prefix, then the other
        // attributes by name (none of ours has a prefix).
        std::vector<std::pair<QString, QString>> declarations;
        std::vector<std::pair<QString, QString>> plain;
        for (const auto& [n, value] : e.attributes) {
            if (isDeclaration(n)) {
                // An empty value takes a namespace binding away instead of making one, so it is
                // left to a parser.
                if (!root || value.isEmpty()) {
                    m_ok = false;
                    return;
                }
                declarations.emplace_back(prefixOfDeclaration(n), value);
            } else {
                if (n.contains(u':')) {
                    m_ok = false;
                    return;
                }
                plain.emplace_back(n, value);
            }
        }
        const auto byName = [](const auto& a, const auto& b) { return QString::compare(a.first, b.first, Qt::CaseSensitive) < 0; };
        // The default declaration has the empty prefix and so sorts first: xmlns, then xmlns:cac,
        // then xmlns:cbc.
        std::sort(declarations.begin(), declarations.end(), byName);
        std::stable_sort(plain.begin(), plain.end(), byName);
        // After sorting, equal names are neighbours, so comparing each with the one before finds
        // any repeat.
        for (size_t i = 1; i < plain.size(); ++i) {
            if (plain[i].first == plain[i - 1].first) {
                m_ok = false; // a repeated attribute is not well-formed
                return;
            }
        }
        for (const auto& [prefix, uri] : declarations) {
            m_canonical += prefix.isEmpty() ? " xmlns=\"" : " xmlns:";
            if (!prefix.isEmpty()) {
                m_canonical += prefix.toStdString();
                m_canonical += "=\"";
            }
            // The value is escaped first because appendCanonical reads written text; a bare "&"
            // would make it fail.
            if (!appendCanonical(m_canonical, escAttr(uri).toStdString(), true)) {
                m_ok = false;
                return;
            }
            m_canonical += '"';
        }
        for (const auto& [n, value] : plain) {
            m_canonical += ' ';
            m_canonical += n.toStdString();
            m_canonical += "=\"";
            if (!appendCanonical(m_canonical, escAttr(value).toStdString(), true)) {
                m_ok = false;
                return;
            }
            m_canonical += '"';
        }
    }

    RootNamespaces m_ns;
    std::string m_text; // std::string: QByteArray's appends do not grow geometrically here
    std::string m_canonical;
    bool m_ok = true;
    bool m_visible = true;
};

} // namespace

QString RootNamespaces::uriOf(const QString& qualifiedName, bool* known) const
{
    // For "cac:ID" the local part has 2 of 6 characters, and 6 - 2 - 1 leaves the prefix "cac".
    // Equal sizes mean there was no colon.
    const QStringView local = localName(qualifiedName);
    const QStringView prefix = local.size() == qualifiedName.size()
                                   ? QStringView()
                                   : QStringView(qualifiedName).first(qualifiedName.size() - local.size() - 1);
    for (const auto& [p, uri] : declarations) {
        if (p == prefix) {
            if (known)
                *known = true;
            return uri;
        }
    }
    if (known)
        *known = prefix.isEmpty();
    return {};
}

RootNamespaces rootNamespaces(const XEl& root)
{
    RootNamespaces ns;
    for (const auto& [name, value] : root.attributes) {
        if (isDeclaration(name))
            ns.declarations.append({prefixOfDeclaration(name), value});
    }
    return ns;
}

std::optional<QString> readBackText(const QString& text)
{
    // Escapes and then parses back, so "a<b" returns unchanged while a text with a carriage return
    // gives none.
    const std::optional<std::string> parsed = parsedFrom(escText(text).toStdString(), false);
    return parsed ? std::optional<QString>(QString::fromStdString(*parsed)) : std::nullopt;
}

std::optional<QString> readBackAttribute(const QString& value)
{
    const std::optional<std::string> parsed = parsedFrom(escAttr(value).toStdString(), true);
    return parsed ? std::optional<QString>(QString::fromStdString(*parsed)) : std::nullopt;
}

SerializedXml serializeWithCanonical(const XEl& root, std::string_view before)
{
    return Writer(root, before).run(root);
}

} // namespace einvoice
