/*
 * Turns an XEl tree into indented XML text and cleans the texts that go into it. `serialize` walks
 * the tree depth first through `write`, which appends to one shared string. Texts and attribute
 * values are filtered and escaped on the way, while element and attribute names are written
 * exactly as given.
 */
#include "einvoice/xml_writer.h"

namespace einvoice {

namespace {

// QChar::isSpace would give another set: it accepts U+0085 and rejects U+FEFF.
bool isJsSpace(char16_t c)
{
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

bool hasPresentChild(const XEl& e)
{
    for (const auto& c : e.children) {
        if (c)
            return true;
    }
    return false;
}

void write(const XEl& e, int depth, QString& out, bool& first)
{
    // The line feed goes before each start tag except the very first, which `first` tracks across
    // the whole recursion. That is why the output neither begins nor ends with one.
    if (!first)
        out += u'\n';
    first = false;
    out += QString(depth * 4, u' ');
    out += u'<';
    out += e.name;
    for (const auto& [name, value] : e.attributes) {
        out += u' ';
        out += name;
        out += QStringLiteral("=\"");
        out += escAttr(value);
        out += u'"';
    }
    // A non-empty text wins over children and stays on the line of its tags, so indentation never
    // becomes part of the value. An empty text falls through to the child check.
    if (e.text && !e.text->isEmpty()) {
        out += u'>';
        out += escText(*e.text);
        out += QStringLiteral("</");
        out += e.name;
        out += u'>';
        return;
    }
    if (!hasPresentChild(e)) {
        out += QStringLiteral("/>");
        return;
    }
    out += u'>';
    for (const auto& c : e.children) {
        if (c)
            write(*c, depth + 1, out, first);
    }
    out += u'\n';
    out += QString(depth * 4, u' ');
    out += QStringLiteral("</");
    out += e.name;
    out += u'>';
}

} // namespace

XEl el(const QString& name, const QString& text, const XAttrs& attributes)
{
    return XEl{name, attributes, text, {}};
}

XEl el(const QString& name, XChildren children, const XAttrs& attributes)
{
    return XEl{name, attributes, std::nullopt, std::move(children)};
}

QString serialize(const XEl& root)
{
    QString out;
    out.reserve(4096);
    bool first = true;
    write(root, 0, out, first);
    return out;
}

QString xmlChars(const QString& text)
{
    // Judges a single code unit and lets surrogates through (0xD800 is below 0xFFFE), so both
    // loops must test for surrogates themselves.
    const auto allowed = [](char16_t c) {
        return c >= 0x20 ? c < 0xFFFE : c == 0x09 || c == 0x0A || c == 0x0D;
    };
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Most texts hold nothing to remove: they are returned without a copy.
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c.isSurrogate() || !allowed(c.unicode()))
            break;
    }
    if (i == n)
        return text;
    QString out;
    out.reserve(n);
    out.append(QStringView(text).first(i));
    for (; i < n; ++i) {
        const QChar c = text[i];
        // A valid pair is copied whole and the index moves past its low half. A lone half matches
        // neither branch and is dropped.
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            out.append(c);
            out.append(text[++i]);
        } else if (!c.isSurrogate() && allowed(c.unicode())) {
            out.append(c);
        }
    }
    return out;
}

namespace {

bool needsEscape(QStringView text, bool attribute)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'&' || u == u'<' || u == u'>' || (attribute && u == u'"'))
            return true;
    }
    return false;
}

} // namespace

QString escText(const QString& text)
{
    QString s = xmlChars(text);
    // Most texts hold nothing to escape: they are returned without a search per character.
    if (!needsEscape(s, false))
        return s;
    // "&" has to go first: after "<" became "&lt;", a later pass would turn it into "&amp;lt;".
    s.replace(u'&', QStringLiteral("&amp;"));
    s.replace(u'<', QStringLiteral("&lt;"));
    s.replace(u'>', QStringLiteral("&gt;"));
    return s;
}

QString escAttr(const QString& text)
{
    QString s = escText(text);
    if (!needsEscape(s, true))
        return s;
    // Quotes come after escText for the same reason: an earlier "&quot;" would have its "&"
    // escaped again.
    s.replace(u'"', QStringLiteral("&quot;"));
    return s;
}

QString jsTrim(const QString& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    // For a text of white space alone this loop runs up to `e`, the second one does nothing, and
    // the result is empty.
    while (b < e && isJsSpace(text[b].unicode()))
        ++b;
    while (e > b && isJsSpace(text[e - 1].unicode()))
        --e;
    return text.mid(b, e - b);
}

} // namespace einvoice
