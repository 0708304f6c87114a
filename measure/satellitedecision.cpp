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
    // The tables' own transport stream id where it came, the PAT's otherwise;
    // when both came and disagree, the stream is not the wanted one.
    const std::uint16_t receivedTsid = received.TransportStreamId.value_or(tsid);
    const bool sameTsid = tsid == wanted.TransportStreamId && receivedTsid == wanted.TransportStreamId;
    // A transport stream id alone repeats across satellites and operators:
    // without the network id the stream proves nothing either way.
    if (!received.OriginalNetworkId) {
        verdict.Kind = SatelliteVerdictKind::NotChecked;
        verdict.Reason = NotCheckedReason::NoNetworkId;
        return verdict;
    }
    const std::uint16_t onid = *received.OriginalNetworkId;
    if (sameTsid && onid == wanted.OriginalNetworkId) {
        verdict.Kind = SatelliteVerdictKind::Right;
        return verdict;
    }
    // Another transponder: the channel list tells where it is.
    const QList<OrbitalPosition> positions
        = lamedb ? lamedb->PositionsOf(receivedTsid, onid) : QList<OrbitalPosition>();
    const bool onWanted = positions.contains(*wanted.Position);
    if (onWanted && positions.size() == 1) {
        // The dish is on the wanted satellite; the tuner locked elsewhere on it.
        verdict.Kind = SatelliteVerdictKind::Right;
        verdict.OtherTransponder = true;
        return verdict;
    }
    if (positions.size() == 1) {
        verdict.Kind = SatelliteVerdictKind::Wrong;
        verdict.Received = positions.front();
        verdict.TurnEast = ArcEastward(positions.front(), *wanted.Position);
        return verdict;
    }
    // Unknown to the list, or on several satellites: wrong only when nothing
    // fits the wanted one, that is when the network differs and the list does
    // not offer the wanted position for the pair.
    if (!onWanted && onid != wanted.OriginalNetworkId) {
        verdict.Kind = SatelliteVerdictKind::Wrong;
        return verdict;
    }
    verdict.Kind = SatelliteVerdictKind::NotChecked;
    verdict.Reason = NotCheckedReason::UnknownTransponder;
    return verdict;
}

} // namespace vantora
