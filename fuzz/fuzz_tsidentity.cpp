// Arbitrary bytes as a receiver's stream: through the table reading, in
// chunks the input chooses, and into the satellite verdict.
#include "measure/satellitedecision.h"
#include "measure/tsidentityreader.h"
#include "receiver/lamedb.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vantora;
    if (size == 0)
        return 0;
    // The first byte cuts the rest into chunks of 1 … 256 bytes.
    const qsizetype chunk = qsizetype(data[0]) + 1;
    const QByteArrayView stream(data + 1, qsizetype(size - 1));
    TsIdentityReader reader;
    for (qsizetype at = 0; at < stream.size(); at += chunk)
        reader.Feed(stream.sliced(at, std::min(chunk, stream.size() - at)));

    static const std::optional<Lamedb> list
        = ParseLamedb("eDVB services /4/\ntransponders\n"
                      "00c00000:03fb:0001\n\ts 11493750:22000000:0:4:192:2:0\n/\n"
                      "00eb0000:0c1c:0003\n\ts 11856000:27500000:1:2:235:2:0\n/\n"
                      "end\n");
    const WantedTransport wanted { 1019, 1, OrbitalPosition { 192 } };
    const ReceivedTransport& received = reader.Received();
    const SatelliteVerdict verdict = DecideSatellite(wanted, received, &*list, true, NotCheckedReason::None);
    // Never right without the stream's own network id saying so: either the
    // wanted transport itself, or another one the list places only on the
    // wanted satellite.
    if (verdict.Kind == SatelliteVerdictKind::Right) {
        if (!received.OriginalNetworkId)
            std::abort();
        const bool same = received.PatTransportStreamId == wanted.TransportStreamId
            && received.OriginalNetworkId == wanted.OriginalNetworkId;
        if (same == verdict.OtherTransponder)
            std::abort();
        if (verdict.OtherTransponder
            && list->PositionsOf(received.TransportStreamId.value_or(*received.PatTransportStreamId),
                   *received.OriginalNetworkId)
                != QList<OrbitalPosition> { *wanted.Position })
            std::abort();
    }
    // With the PAT in hand, "not checked" only for want of the network id or
    // of the transponder in the list.
    if (verdict.Kind == SatelliteVerdictKind::NotChecked && received.PatTransportStreamId
        && verdict.Reason != NotCheckedReason::NoNetworkId
        && verdict.Reason != NotCheckedReason::UnknownTransponder)
        std::abort();
    // Never wrong on a stream that is the wanted transport.
    if (verdict.Kind == SatelliteVerdictKind::Wrong
        && (!received.OriginalNetworkId
            || (received.PatTransportStreamId == wanted.TransportStreamId
                && received.TransportStreamId.value_or(wanted.TransportStreamId) == wanted.TransportStreamId
                && received.OriginalNetworkId == wanted.OriginalNetworkId)))
        std::abort();
    if (verdict.Received && (!verdict.TurnEast || verdict.Kind != SatelliteVerdictKind::Wrong))
        std::abort();
    if (reader.Enough() && !received.PatTransportStreamId)
        std::abort();
    return 0;
}
