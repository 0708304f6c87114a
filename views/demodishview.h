#pragma once

namespace vantora {

// The small window that turns the demo's dish. Its turns reach the
// application as the window's signals turnRequested and stepChangeRequested.
// UI thread only.
class DemoDishView
{
public:
    virtual ~DemoDishView() = default;

    // Shows the window in front.
    virtual void Present() = 0;
    // Where the dish points now, in degrees, and the step of one key.
    virtual void ShowDish(double azimuth, double elevation, double step) = 0;
};

} // namespace vantora
