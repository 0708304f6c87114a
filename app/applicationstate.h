#pragma once

#include "views/devicelistview.h"
#include "views/measuringwindowview.h"

namespace vantora {

// What the application decides by: kept by the application from what the
// windows report and what it tells them, never read back from a control. UI
// thread only.
struct ApplicationState
{
    // As the Connect/Stop button shows it.
    MeasuringState Measuring = MeasuringState::Idle;
    // How far the SNR % bar is filled, 0 while nothing is shown.
    int SnrBar = 0;
    ChannelDelivery Delivery;
    GeneralSettings General;
    // The settings file's "Options" group as the windows show it.
    Options OptionGroup;
};

} // namespace vantora
