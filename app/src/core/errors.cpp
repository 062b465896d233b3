/*
 * Builds the errors' base part, which holds the message twice: as UTF-8 for what() and as the
 * QString that message() returns.
 */
#include "core/errors.h"

namespace pos {

T1Error::T1Error(const QString& message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

FormatError::FormatError(const QString& message, const QString& source)
    : T1Error(message)
    , m_source(source)
{
}

} // namespace pos
