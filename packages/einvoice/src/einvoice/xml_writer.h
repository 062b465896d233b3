#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace einvoice {

// One element of a hand-written XML tree. It has either a text or children:
// `el` makes one or the other. Empty child entries are skipped when writing.
struct XEl
{
    QString name;
    QList<std::pair<QString, QString>> attributes;
    std::optional<QString> text;
    std::vector<std::optional<XEl>> children;
};

using XAttrs = QList<std::pair<QString, QString>>;
using XChildren = std::vector<std::optional<XEl>>;

// An element holding a text (possibly empty).
XEl el(const QString& name, const QString& text, const XAttrs& attributes = {});
// An element holding children; empty entries are allowed.
XEl el(const QString& name, XChildren children, const XAttrs& attributes = {});

// Writes the tree one element event per line, four blanks of indent per
// depth, lines joined by one line feed and no line feed after the last.
// Elements without text and without present children use the short form.
QString serialize(const XEl& root);

// The text without the characters XML 1.0 does not allow: control
// characters other than tab, line feed and carriage return (a GS that a GS1
// scan leaves in a name, an ESC), lone surrogates, U+FFFE and U+FFFF.
// Everything else stays as it is.
QString xmlChars(const QString& text);

// xmlChars, then "&" then "<" then ">" escaped; everything else as it is. The
// document written is always well-formed, whatever a free text holds.
QString escText(const QString& text);
// escText, then "\"" escaped.
QString escAttr(const QString& text);

// Removes leading and trailing white space of the JavaScript set (tab, line
// feed, VT, FF, CR, blank, NBSP, U+1680, U+2000-U+200A, U+2028, U+2029,
// U+202F, U+205F, U+3000, U+FEFF). U+0085 is not white space here.
QString jsTrim(const QString& text);

} // namespace einvoice
