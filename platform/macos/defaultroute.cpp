#include "platform/networkaddresses.h"

namespace vantora::platform {

// Not read on this system: the interfaces are offered in the system's order.
QString DefaultRouteInterface(bool)
{
    return {};
}

} // namespace vantora::platform
