/*
 * Builds the what() texts of the two channel errors, which toPrinterException later passes on as
 * the cause.
 */
#include "hardware/print_channel.h"

namespace pos {

// The base is initialised before the members, so the text is formatted before code and message are
// moved from.
ChannelError::ChannelError(QString code, QString message)
    : std::runtime_error(QStringLiteral("%1: %2").arg(code, message).toStdString())
    , m_code(std::move(code))
    , m_message(std::move(message))
{
}

ChannelMissingError::ChannelMissingError(const QString& method)
    : std::runtime_error(QStringLiteral("no handler for %1").arg(method).toStdString())
{
}

} // namespace pos
