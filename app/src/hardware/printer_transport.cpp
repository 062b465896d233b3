/*
 * Builds the cashier's printing error and its one-line text form.
 */
#include "hardware/printer_transport.h"

namespace pos {

// m_what is declared last and so initialised last: toString() reads m_messageEn and m_cause, which
// must already be set.
PrinterException::PrinterException(QString messageAr, QString messageEn, std::optional<QString> cause)
    : m_messageAr(std::move(messageAr))
    , m_messageEn(std::move(messageEn))
    , m_cause(std::move(cause))
    , m_what(toString().toUtf8())
{
}

QString PrinterException::toString() const
{
    if (!m_cause)
        return QStringLiteral("PrinterException(%1)").arg(m_messageEn);
    return QStringLiteral("PrinterException(%1: %2)").arg(m_messageEn, *m_cause);
}

} // namespace pos
