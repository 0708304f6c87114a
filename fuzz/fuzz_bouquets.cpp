// Bouquet list answers read into bouquets and services.
#include "receiver/bouquetlist.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vantora;
    const BouquetParse parsed = ParseBouquetList(QByteArrayView(data, qsizetype(size)));
    if (parsed.Error != 0 && !parsed.Bouquets.isEmpty())
        std::abort(); // a faulty document never leaves a partial list
    for (const Bouquet& bouquet : parsed.Bouquets) {
        for (const ServiceEntry& service : bouquet.Services) {
            if (service.Reference.contains(QLatin1StringView("1:64:")))
                std::abort(); // markers carry no reference
            if (service.Name == QLatin1StringView("<n/a>"))
                std::abort(); // such entries are dropped
        }
    }
    (void)CountBouquetItems(parsed.Bouquets);
    return 0;
}
