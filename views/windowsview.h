#pragma once

#include "measure/pointingsummary.h"
#include "measure/satelliteverdict.h"
#include "views/receiversetupview.h"

namespace vantora {

// What concerns more than one window, as the application asks for it (the
// window manager), and the first receiver's set-up. UI thread only.
class WindowsView : public ReceiverSetupView
{
public:
    // The satellite check's verdict in the alignment view, once it is built
    // (a view built later takes it from the tracker).
    virtual void ShowSatelliteVerdict(const SatelliteVerdict& verdict) = 0;
    // The main window's receiver selector chose line `index`: the status bar
    // is cleared and the device list follows. Part of the application's
    // change of receiver.
    virtual void FollowReceiverChoice(int index) = 0;
    // What the pointing figures are made from now (the place among them).
    virtual PointingInput CurrentPointingInput() const = 0;
};

} // namespace vantora
