#pragma once

#include "einvoice/xml_writer.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace einvoice {

// A tree written as serialize() writes it, as UTF-8, together with the
// canonical form a parser and canonicalize() would make of that text (the
// root element only, without the elements invoiceHashExclusions names). The
// writer knows every node it writes, so the canonical form needs no parse.
struct SerializedXml
{
    QByteArray text;
    // None when the text holds something only a parser can settle (a
    // character XML does not allow, a line break in an attribute, a prefix
    // declared below the root, ...): then parse the text instead.
    std::optional<std::string> canonical;
};

// `before` starts the text (the declaration line) and is not part of the
// canonical form.
SerializedXml serializeWithCanonical(const XEl& root, std::string_view before = {});

// The text a parser reads back from an element text written with escText
// (attribute: escAttr); none in the cases serializeWithCanonical gives none.
std::optional<QString> readBackText(const QString& text);
std::optional<QString> readBackAttribute(const QString& value);

// The namespace URI of an element or attribute name ("cac:ID", "Invoice") as
// the root's declarations bind it; `known` is false when the prefix is not
// declared there.
struct RootNamespaces
{
    QList<std::pair<QString, QString>> declarations; // prefix ("" for the default), URI
    QString uriOf(const QString& qualifiedName, bool* known = nullptr) const;
};

// The declarations of the root's xmlns attributes.
RootNamespaces rootNamespaces(const XEl& root);

} // namespace einvoice
