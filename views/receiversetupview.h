#pragma once

namespace vantora {

// What the application asks of the windows while no receiver is set up yet.
// UI thread only.
class ReceiverSetupView
{
public:
    virtual ~ReceiverSetupView() = default;

    // Shows the device list window with an empty form, ready for the first
    // receiver.
    virtual void OpenAddReceiverForm() = 0;
};

} // namespace vantora
