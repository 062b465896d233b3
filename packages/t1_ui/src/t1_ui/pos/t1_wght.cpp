/*
 * Turns an integer weight into a one-entry axis list, unclamped.
 */
#include "t1_ui/pos/t1_wght.h"

namespace t1ui {

QList<T1FontVariation> t1Wght(int weight)
{
    return {T1FontVariation{QByteArrayLiteral("wght"), qreal(weight)}};
}

} // namespace t1ui
