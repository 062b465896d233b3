/*
 * Keeps the message as UTF-8 bytes inside std::runtime_error and decodes it back to QString.
 */
#include "einvoice/errors.h"

namespace einvoice {

EInvoiceError::EInvoiceError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

QString EInvoiceError::message() const
{
    return QString::fromUtf8(what());
}

} // namespace einvoice
