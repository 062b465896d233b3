/*
 * Turns a caught failure into one sentence for the user by rethrowing it and sorting it by type.
 */
#include "ui/widgets/api_error_text.h"

#include "t1_api/t1_api_exception.h"

#include "t1_ui/t1_context.h"

namespace pos {

QString apiErrorText(const QWidget* context, std::exception_ptr error)
{
    try {
        // Rethrowing a null pointer is undefined, so a null error skips the throw and gets the
        // plain sentence at the end.
        if (error)
            std::rethrow_exception(error);
    } catch (const t1api::T1ApiException& e) {
        const std::optional<QString> own = t1ui::t1IsAr(context) ? e.messageAr() : e.messageEn();
        if (own && !own->isEmpty())
            return *own;
        return t1ui::t1Tr(context, QStringLiteral("حدث خطأ غير متوقع (%1). حاول مرة أخرى.").arg(e.code()),
                          QStringLiteral("Something went wrong (%1). Please try again.").arg(e.code()));
    } catch (...) {
    }
    return t1ui::t1Tr(context, QStringLiteral("حدث خطأ غير متوقع. حاول مرة أخرى."),
                      QStringLiteral("Something went wrong. Please try again."));
}

} // namespace pos
