#include "measure/satellitedecision.h"

#include "receiver/currentservice.h"
#include "receiver/lamedb.h"

namespace vantora {

std::optional<WantedTransport> WantedOf(const CurrentService& service)
{
    // Only a broadcast service ("1:...") is tuned from the dish.
    if (!service.Reference.startsWith(QLatin1StringView("1:")))
        return std::nullopt;
    const std::optional<std::uint32_t> dvbNamespace = NamespaceOfReference(service.Reference);
    // A namespace without a position is a recording's or a stream's.
    if (!dvbNamespace || (*dvbNamespace >> 16) == 0)
        return std::nullopt;
    const std::optional<OrbitalPosition> position = PositionFromNamespace(*dvbNamespace);
    const std::optional<std::uint16_t> tsid = service.TransportStreamId
        ? service.TransportStreamId
        : TransportStreamIdOfReference(service.Reference);
    const std::optional<std::uint16_t> onid = service.OriginalNetworkId
        ? service.OriginalNetworkId
        : OriginalNetworkIdOfReference(service.Reference);
    if (!position || !tsid || !onid)
        return std::nullopt;
    return WantedTransport { *tsid, *onid, position };
}

SatelliteVerdict UncheckedVerdict(NotCheckedReason reason)
{
    SatelliteVerdict verdict;
    verdict.Kind = SatelliteVerdictKind::NotChecked;
    verdict.Reason = reason;
    return verdict;
}

SatelliteVerdict DecideSatellite(const WantedTransport& wanted, const ReceivedTransport& received,
    const Lamedb* lamedb, bool locked, NotCheckedReason failure)
{
    SatelliteVerdict verdict;
    verdict.Wanted = wanted.Position;
    verdict.Stream = received;
    if (!locked)
        failure = NotCheckedReason::NoLock;
    else if (failure == NotCheckedReason::None && !wanted.Position)
        failure = NotCheckedReason::NoService;
    else if (failure == NotCheckedReason::None && !received.PatTransportStreamId)
        failure = NotCheckedReason::NoPat;
    if (failure != NotCheckedReason::None) {
        verdict.Kind = SatelliteVerdictKind::NotChecked;
        verdict.Reason = failure;
        return verdict;
    }

    verdict.Reason = NotCheckedReason::None;
    const std::uint16_t tsid = *received.PatTransportStreamId;
    const bool sameTsid = tsid == wanted.TransportStreamId
        && (!received.TransportStreamId || *received.TransportStreamId == wanted.TransportStreamId);
    const bool sameOnid
        = !received.OriginalNetworkId || *received.OriginalNetworkId == wanted.OriginalNetworkId;
    if (sameTsid && sameOnid) {
        verdict.Kind = SatelliteVerdictKind::Right;
        return verdict;
    }
    verdict.Kind = SatelliteVerdictKind::Wrong;
    // Only the pair names a transponder: a transport stream id alone repeats
    // across networks.
    if (!lamedb || !received.OriginalNetworkId)
        return verdict;
    const std::optional<OrbitalPosition> position
        = lamedb->PositionOf(received.TransportStreamId.value_or(tsid), *received.OriginalNetworkId);
    // A list that puts the received ids on the wanted satellite cannot say
    // where the dish points.
    if (!position || position == wanted.Position)
        return verdict;
    verdict.Received = position;
    verdict.TurnEast = ArcEastward(*position, *wanted.Position);
    return verdict;
}

} // namespace vantora
