#include "restaurant/lan/kitchen_hub_frame.h"

#include "core/errors.h"

namespace pos {

namespace {

HubFrameOutcome refused(const LanFireHead& head, const char* why, std::exception_ptr error = {})
{
    HubFrameOutcome out;
    out.ack = LanAck{head.fireId, head.orderLocalId, std::nullopt, QString::fromLatin1(why)};
    out.refusal = std::move(error);
    return out;
}

HubFrameOutcome fire(KitchenState& state, const Json& frame, const QDateTime& now, const QString& device)
{
    std::optional<LanFire> read;
    try {
        read = readLanFire(frame, now);
    } catch (const T1Error&) {
        // A fire that does not read is refused by name, so that its device
        // stops sending it and says why; one without its id cannot be named.
        const LanFireHead head = readLanFireHead(frame);
        if (head.fireId.isEmpty())
            throw;
        return refused(head, kLanFireInvalid, std::current_exception());
    }
    // A fire sent again is answered as before, however full the hub is.
    if (!state.knowsFire(read->fireId) && state.fullFor(device)) {
        HubFrameOutcome out = refused({read->fireId, read->orderLocalId, {}}, kLanHubFull);
        out.deviceFull = state.deviceFull(device);
        return out;
    }
    HubFrameOutcome out;
    out.change = state.fire(*read, device);
    out.ack = LanAck{read->fireId, read->orderLocalId, out.change->number};
    return out;
}

} // namespace

HubFrameOutcome applyHubFrame(KitchenState& state, const Json& frame, const QDateTime& now, const QString& device)
{
    const QString type = lanFrameType(frame);
    if (type == u"fire")
        return fire(state, frame, now, device);
    HubFrameOutcome out;
    if (type == u"action") {
        const LanAction action = readLanAction(frame);
        out.change = state.action(action.key, action.action);
    } else if (type == u"void") {
        const LanVoid voided = readLanVoid(frame);
        out.change = state.voidItem(voided.orderLocalId, voided.itemKey);
    } else if (type == u"done") {
        out.change = state.done(readLanDone(frame));
    } else if (type == u"link") {
        const LanLink link = readLanLink(frame);
        out.linked = state.link(link.orderId, link.orderLocalId);
    }
    return out;
}

} // namespace pos
