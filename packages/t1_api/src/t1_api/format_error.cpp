/*
 * Holds the message twice: UTF-8 for what(), QString for message().
 */
#include "t1_api/format_error.h"

namespace t1api {

FormatError::FormatError(const QString& message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

} // namespace t1api
