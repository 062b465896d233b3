#pragma once

#include "core/json.h"
#include "restaurant/lan/kitchen_state.h"
#include "restaurant/lan/lan_frames.h"

#include <QDateTime>

#include <exception>
#include <optional>
#include <vector>

// One frame a device sent the kitchen hub (the server answers "hello" and
// "ping" itself), read through lan_frames.h and applied to the hub's state.
// The hub's controller then stores, acknowledges and sends on what came of
// it; this is all the hub does with the frame itself.
namespace pos {

struct HubFrameOutcome {
    // What the frame changed: a fire taken, a ticket action, a void or a
    // done (empty when it named nothing the hub holds).
    std::optional<KitchenChange> change;
    // A "link": the change of each order it joined, stored and sent at once.
    std::optional<std::vector<KitchenChange>> linked;
    // The fire's answer: after the change is stored for a fire taken, at
    // once for one refused (its "refused" is set; nothing was taken).
    std::optional<LanAck> ack;
    // Why a fire that does not read was refused, for the report.
    std::exception_ptr refusal;
    // A fire refused because its device holds its whole share of the
    // kitchen (KitchenState::deviceFull).
    bool deviceFull = false;
};

// A frame of another type changes nothing. A T1Error (FormatError,
// TypeError) for a frame that does not read and cannot be answered: a fire
// without its id, an action, void, done or link without what it is about.
// `device` is the sending device's id (empty for the hub device's own frames);
// a fire counts in its share of the kitchen.
HubFrameOutcome applyHubFrame(KitchenState& state, const Json& frame, const QDateTime& now,
                              const QString& device = {});

} // namespace pos
