#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace einvoice {

inline constexpr std::string_view kExtNs = "urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2";
inline constexpr std::string_view kCacNs = "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2";
inline constexpr std::string_view kCbcNs = "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2";

using XmlNode = _xmlNode;

// A parsed XML document that keeps comments, processing instructions, CDATA
// sections and white-space text as nodes. Move-only; frees the tree.
class XmlDocument
{
public:
    XmlDocument() = default;
    explicit XmlDocument(_xmlDoc* doc);
    ~XmlDocument();
    XmlDocument(XmlDocument&&) noexcept;
    XmlDocument& operator=(XmlDocument&&) noexcept;

    _xmlDoc* doc() const { return m_doc; }
    // The root element, or null.
    const XmlNode* root() const;

private:
    _xmlDoc* m_doc = nullptr;
};

// Parses an invoice text: drops one leading byte-order mark, normalises line
// ends, then parses without loading anything from outside. A text that is not
// well-formed throws FormatError with the parser's message.
XmlDocument parseXml(const QString& text);
XmlDocument parseXmlUtf8(QByteArray utf8);

// CR LF and lone CR become LF.
QString normalizeEol(const QString& text);

// The canonical text of the document (Canonical XML 1.1 without comments as
// this package renders it), UTF-8, leaving out the elements that
// invoiceHashExclusions names.
std::string canonicalize(const XmlDocument& doc);

// True for ext:UBLExtensions, cac:Signature and a cac:AdditionalDocumentReference
// with a cbc:ID child whose text is exactly "QR" (namespaces by URI).
bool invoiceHashExclusions(const XmlNode* element);

// The element's namespace URI, found from the xmlns declarations in the tree
// (empty when its prefix is declared nowhere).
std::string uriOf(const XmlNode* element);

bool isEl(const XmlNode* element, std::string_view namespaceUri, std::string_view localName);
std::vector<const XmlNode*> childElements(const XmlNode* element);
// Text and CDATA content; for other nodes the concatenated text of the
// children (comments and processing instructions give nothing).
std::string textOf(const XmlNode* node);

} // namespace einvoice
