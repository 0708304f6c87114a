// Arbitrary bytes as a receiver's channel database and as its answer naming
// the current service.
#include "measure/satellitedecision.h"
#include "receiver/currentservice.h"
#include "receiver/lamedb.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vantora;
    const QByteArrayView bytes(data, qsizetype(size));
    if (const std::optional<Lamedb> list = ParseLamedb(bytes)) {
        if (list->Transponders.size() > MaxLamedbTransponders || list->Services.size() > MaxLamedbServices)
            std::abort();
        for (const LamedbTransponder& transponder : list->Transponders) {
            if (transponder.Position.TenthsEast < -1800 || transponder.Position.TenthsEast > 1800)
                std::abort();
            (void)list->PositionOf(transponder.Key.TransportStreamId, transponder.Key.OriginalNetworkId);
        }
    }
    if (const std::optional<CurrentService> service = ParseCurrentService(bytes)) {
        if (service->Reference.isEmpty() || service->Name.size() > MaxCurrentServiceText)
            std::abort();
        (void)WantedOf(*service);
    }
    return 0;
}
