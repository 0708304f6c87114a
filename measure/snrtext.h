#pragma once

#include "measure/alignmenttracker.h"

#include <QString>

#include <cstdint>

namespace vantora {

// How the alignment views write the tracker's values.

// "dB" or "%".
QString SnrUnitName(SnrUnit unit);
// dB with one decimal, % as a whole number.
QString FormatSnr(const SnrValue& snr);
// "−0.4", "+0.1", "0.0" (a real minus sign: it reads better from afar).
QString FormatDistance(std::int64_t hundredths, SnrUnit unit);

} // namespace vantora
