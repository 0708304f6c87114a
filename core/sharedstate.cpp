#include "core/sharedstate.h"

#include "core/userview.h"

namespace vantora {

SharedState& Shared()
{
    static SharedState state;
    return state;
}

void StopMeasuring(UserView* view)
{
    Shared().MeasureStop.store(1);
    if (view)
        view->ShowConnectCaption();
}

} // namespace vantora
