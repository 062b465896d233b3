/*
 * Writes a tender as a JSON object with the amount as a decimal text; an unset reference leaves
 * its key out, not null.
 */
#include "core/tender.h"

namespace pos {

Json Tender::toPayload() const
{
    Json json = Json::object();
    json["method"] = utf8(method);
    json["amount"] = utf8(amount.toFixed(2));
    if (terminalRef)
        json["terminalRef"] = utf8(*terminalRef);
    if (provider)
        json["provider"] = utf8(*provider);
    if (ref)
        json["ref"] = utf8(*ref);
    if (terminalTxnId)
        json["terminalTxnId"] = utf8(*terminalTxnId);
    return json;
}

} // namespace pos
