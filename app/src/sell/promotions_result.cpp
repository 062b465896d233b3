/*
 * Merges the shares of the applied promotions into one entry per line key. The hash holds each
 * key's position in the output, so shares of 2 and 3 become 5.
 */
#include "sell/promotions_result.h"

#include <QHash>

namespace pos {

QList<LineShare> PromotionsResult::byLine() const
{
    QList<LineShare> out;
    QHash<QString, qsizetype> index;
    for (const auto& promotion : applied) {
        for (const auto& share : promotion.byLine) {
            const auto it = index.constFind(share.key);
            if (it == index.cend()) {
                index.insert(share.key, out.size());
                out.append(share);
            } else {
                out[*it].amount = out[*it].amount + share.amount;
            }
        }
    }
    return out;
}

} // namespace pos
