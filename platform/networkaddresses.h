#pragma once

#include <QString>

#include <vector>

namespace vantora::platform {

// One address of one of the machine's network interfaces.
struct NetworkAddress
{
    QString Interface;
    QString Address; // numeric, without a zone
    bool Ipv6 = false;
    bool Loopback = false;
    bool LinkLocal = false; // 169.254/16 or fe80::/10: not reachable by an address alone
    friend bool operator==(const NetworkAddress&, const NetworkAddress&) = default;
};

// The addresses of the interfaces that are up, in the system's order.
std::vector<NetworkAddress> InterfaceAddresses();

// The interface that carries the default route of IPv4 (or of IPv6); empty
// when there is none or the system does not tell.
QString DefaultRouteInterface(bool ipv6);

} // namespace vantora::platform
