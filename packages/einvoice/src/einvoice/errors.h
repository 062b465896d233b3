#pragma once

#include <QString>

#include <stdexcept>

namespace einvoice {

// The e-invoicing package's failures. The texts are fixed English texts for
// developers; users see the till's own error texts.
class EInvoiceError : public std::runtime_error
{
public:
    explicit EInvoiceError(const QString& message);
    QString message() const;
};

// Bad input text: a decimal, a date, XML, PEM, base64, DER or an input map
// that does not have the expected shape.
class FormatError : public EInvoiceError
{
public:
    using EInvoiceError::EInvoiceError;
};

// The operation does not fit the document's state ("XML is already signed").
class StateError : public EInvoiceError
{
public:
    using EInvoiceError::EInvoiceError;
};

// A value the caller passed is out of bounds (a QR field over 255 bytes).
class ArgumentError : public EInvoiceError
{
public:
    using EInvoiceError::EInvoiceError;
};

} // namespace einvoice
