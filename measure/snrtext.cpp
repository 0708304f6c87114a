#include "measure/snrtext.h"

#include <cmath>
#include <cstdlib>

namespace vantora {

QString SnrUnitName(SnrUnit unit)
{
    return unit == SnrUnit::Decibel ? QStringLiteral("dB") : QStringLiteral("%");
}

QString FormatSnr(const SnrValue& snr)
{
    if (snr.Unit == SnrUnit::Percent)
        return QString::number(snr.Hundredths / 100);
    return QString::number(snr.Value(), 'f', 1);
}

QString FormatDistance(std::int64_t hundredths, SnrUnit unit)
{
    const std::int64_t shown
        = unit == SnrUnit::Decibel ? std::llround(double(hundredths) / 10.0) : hundredths / 100;
    const QString digits = unit == SnrUnit::Decibel ? QString::number(std::abs(shown) / 10.0, 'f', 1)
                                                    : QString::number(std::abs(shown));
    if (shown == 0)
        return digits;
    return (shown < 0 ? QStringLiteral("\u2212") : QStringLiteral("+")) + digits;
}

} // namespace vantora
