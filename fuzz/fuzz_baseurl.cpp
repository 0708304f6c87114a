// Receiver addresses and ports as typed by users: the base address is always
// an http(s) address ending in "/" without blanks or control characters.
#include "receiver/receiverclient.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vantora;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = text.indexOf(QLatin1Char('\n'));
    DeviceProfile profile;
    profile.Address = cut < 0 ? text : text.left(cut);
    profile.WebPort = cut < 0 ? QStringLiteral("80") : text.mid(cut + 1);
    profile.HTTPS = size % 2;
    const QString url = BaseUrl(profile);
    if (!url.startsWith(QLatin1String(profile.HTTPS ? "https://" : "http://")) || !url.endsWith(QLatin1Char('/')))
        std::abort();
    for (const QChar c : url)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F)
            std::abort();
    (void)ToEightBit(text);
    return 0;
}
