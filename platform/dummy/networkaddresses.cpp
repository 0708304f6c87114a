#include "platform/networkaddresses.h"

namespace vantora::platform {

std::vector<NetworkAddress> InterfaceAddresses()
{
    return {};
}

QString DefaultRouteInterface(bool)
{
    return {};
}

} // namespace vantora::platform
