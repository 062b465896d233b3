/*
 * Converts a back-office exception into a PosError, choosing each language's text separately.
 */
#include "core/pos_error.h"

#include "core/refusal_messages.h"

#include "t1_api/t1_api_exception.h"

namespace pos {

PosError PosError::fromApi(const t1api::T1ApiException& e)
{
    const QString code = e.code();
    std::optional<Json> details;
    // JSON null becomes no value, so details() is set only when there is content.
    if (!e.details().is_null())
        details = e.details();
    return PosError(code, e.messageAr().value_or(errorAr(code)), e.messageEn().value_or(errorEn(code)),
                    std::move(details));
}

} // namespace pos
