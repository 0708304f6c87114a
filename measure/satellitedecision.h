#pragma once

#include "measure/satelliteverdict.h"

namespace vantora {

struct CurrentService;
struct Lamedb;

// What the receiver's current service wants: its transport stream and
// original network id (from the answer, else from its reference) and the
// position its reference's namespace names. None for a service on no
// satellite (cable, terrestrial, a recording, a web stream) or without a
// transport stream id.
std::optional<WantedTransport> WantedOf(const CurrentService& service);

// The verdict of one satellite check, from what the receiver's channel list
// wants and what the stream's tables said:
// - no lock: not checked (NoLock), whatever else is known;
// - `failure` other than None (the check could not look at the stream, or
//   was ended): not checked for that reason;
// - no position for the wanted service: not checked (NoService);
// - no programme association table: not checked (NoPat);
// - the stream's transport stream id and, where it came, its original network
//   id equal the wanted ones: right;
// - otherwise wrong, and where `lamedb` (may be null) places the received
//   ids on one other satellite, that position and the turn towards the
//   wanted one.
// Never right without the stream's own tables.
SatelliteVerdict DecideSatellite(const WantedTransport& wanted, const ReceivedTransport& received,
    const Lamedb* lamedb, bool locked, NotCheckedReason failure);

// A verdict that says nothing for `reason` (no check yet, lock lost, ...).
SatelliteVerdict UncheckedVerdict(NotCheckedReason reason);

} // namespace vantora
