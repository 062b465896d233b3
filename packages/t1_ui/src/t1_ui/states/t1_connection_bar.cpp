/*
 * Builds a counted phrase, choosing among the Arabic plural forms by range and between two forms
 * otherwise.
 */
#include "t1_ui/states/t1_connection_bar.h"

#include "t1_ui/t1_context.h"

namespace t1ui {

QString t1OperationsCount(const QWidget* context, int n)
{
    const QString number = t1Format(context).number(std::int64_t(n));
    if (t1IsAr(context)) {
        // Zero, one and two are expressed by the noun itself, so the formatted number is left out.
        if (n == 0)
            return QStringLiteral("لا توجد عمليات");
        if (n == 1)
            return QStringLiteral("عملية واحدة");
        if (n == 2)
            return QStringLiteral("عمليتان");
        if (n >= 3 && n <= 10)
            return number + QStringLiteral(" عمليات");
        // Takes 11 and above, and also negative counts.
        return number + QStringLiteral(" عملية");
    }
    return n == 1 ? t1TrFill(context, QStringLiteral("{0} عملية"), QStringLiteral("{0} operation"), {number})
                  : t1TrFill(context, QStringLiteral("{0} عمليات"), QStringLiteral("{0} operations"), {number});
}

} // namespace t1ui
