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
// - only the PAT came (no network id): not checked (NoNetworkId), as a
//   transport stream id alone repeats across satellites;
// - the stream's transport stream id and original network id equal the
//   wanted ones: right;
// - another pair that `lamedb` (may be null) places on the wanted position
//   alone: right, on another transponder (OtherTransponder);
// - a pair it places on one other position: wrong, with that position and
//   the turn towards the wanted one;
// - a pair it does not place on one satellite: wrong when the network
//   differs and the wanted position is not among its places, otherwise not
//   checked (UnknownTransponder).
// Never right without the stream's own tables.
SatelliteVerdict DecideSatellite(const WantedTransport& wanted, const ReceivedTransport& received,
    const Lamedb* lamedb, bool locked, NotCheckedReason failure);

// A verdict that says nothing for `reason` (no check yet, lock lost, ...).
SatelliteVerdict UncheckedVerdict(NotCheckedReason reason);

} // namespace vantora
