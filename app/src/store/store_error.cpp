/*
 * Passes the message to T1Error and keeps SQLite's code alongside.
 */
#include "store/store_error.h"

namespace pos {

StoreError::StoreError(const QString& message, int code)
    : T1Error(message)
    , m_code(code)
{
}

} // namespace pos
