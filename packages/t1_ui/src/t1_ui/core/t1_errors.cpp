/*
 * Passes the message to std::runtime_error and keeps both texts as QStrings.
 */
#include "t1_ui/core/t1_errors.h"

namespace t1ui {

T1FormatError::T1FormatError(const QString& message, const QString& source)
    : std::runtime_error(message.toStdString())
    , m_message(message)
    , m_source(source)
{
}

} // namespace t1ui
