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
    // Never right without the stream's own table saying so.
    if (verdict.Kind == SatelliteVerdictKind::Right
        && (received.PatTransportStreamId != wanted.TransportStreamId
            || (received.OriginalNetworkId && received.OriginalNetworkId != wanted.OriginalNetworkId)))
        std::abort();
    if (verdict.Kind == SatelliteVerdictKind::NotChecked && received.PatTransportStreamId)
        std::abort();
    if (verdict.Received && (!verdict.TurnEast || verdict.Kind != SatelliteVerdictKind::Wrong))
        std::abort();
    if (reader.Enough() && !received.PatTransportStreamId)
        std::abort();
    return 0;
}
