#pragma once

#include "measure/signalreading.h"

namespace vantora {

// Where the measuring loop shows its values: the four value fields and bars of
// the measuring window. Both calls are made from the measuring thread and must
// hand the values over to the window's own thread; calls are shown in the
// order they were made.
class SignalView
{
public:
    virtual ~SignalView() = default;

    // Bars SNR %, dB, BER, AGC, then the four value fields.
    virtual void ShowSignalReading(const SignalReading& reading) = 0;
    // Bars to 0, then the value fields emptied.
    virtual void ClearSignalDisplay() = 0;
};

} // namespace vantora
