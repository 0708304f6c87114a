#pragma once

#include "core/orbitalposition.h"
#include "measure/pointing.h"

#include <cstdint>
#include <optional>

namespace vantora {

// Whether the dish receives the satellite the receiver's current service is
// on, decided from the transport stream's own identity (what the dish
// receives) against the receiver's channel list (what the user wants).
enum class SatelliteVerdictKind {
    NotChecked, // no evidence either way; Reason says why
    Right,
    Wrong,
};

// Why a check gave no verdict.
enum class NotCheckedReason {
    None, // a verdict was reached
    NotYet, // no check has run for the reading shown now
    NoLock, // the tuner has no lock
    NoService, // the receiver names no current service, or one without a satellite
    StreamRefused, // the stream port refused, failed or answered with an error
    NoPat, // the stream sent no programme association table within the limit
    Streaming, // the program itself streams to the player; the tuner is busy
    Cancelled, // Stop, a change of receiver or channel, or Escape
    NoNetworkId, // only the PAT came: a transport stream id alone repeats across satellites
    UnknownTransponder, // the channel list places the received ids on no single satellite
};

// What the receiver's channel list says the current service is on.
struct WantedTransport
{
    std::uint16_t TransportStreamId = 0;
    std::uint16_t OriginalNetworkId = 0;
    std::optional<OrbitalPosition> Position; // from the service reference's namespace

    friend bool operator==(const WantedTransport&, const WantedTransport&) = default;
};

// What the stream's tables said; a table that did not arrive leaves its
// fields empty.
struct ReceivedTransport
{
    std::optional<std::uint16_t> PatTransportStreamId; // PID 0
    std::optional<std::uint16_t> TransportStreamId; // from the EIT or SDT header
    std::optional<std::uint16_t> OriginalNetworkId; // from the EIT or SDT header

    friend bool operator==(const ReceivedTransport&, const ReceivedTransport&) = default;
};

struct SatelliteVerdict
{
    SatelliteVerdictKind Kind = SatelliteVerdictKind::NotChecked;
    NotCheckedReason Reason = NotCheckedReason::NotYet;
    std::optional<OrbitalPosition> Wanted;
    // Wrong only: where the received transport is according to the channel
    // list, when it holds the received pair.
    std::optional<OrbitalPosition> Received;
    // Received only: degrees of orbital arc from the received satellite to
    // the wanted one, positive when the wanted one lies east (the dish turns
    // towards it).
    std::optional<double> TurnEast;
    // Right only: the stream is another transponder's that the channel list
    // places on the wanted satellite (cross-polar lock from a wrong skew or
    // supply voltage, a stale list, a recording holding the tuner).
    bool OtherTransponder = false;
    ReceivedTransport Stream;
    // Where the dish stands, when the user entered it: a turn towards the
    // wanted satellite is then told as the hands make it.
    std::optional<GeoPlace> Place;

    friend bool operator==(const SatelliteVerdict&, const SatelliteVerdict&) = default;
};

} // namespace vantora
