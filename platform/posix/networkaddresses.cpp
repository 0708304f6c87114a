#include "platform/networkaddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace vantora::platform {

std::vector<NetworkAddress> InterfaceAddresses()
{
    std::vector<NetworkAddress> list;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0)
        return list;
    for (const ifaddrs* entry = all; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || !(entry->ifa_flags & IFF_UP))
            continue;
        char text[INET6_ADDRSTRLEN] = {};
        NetworkAddress address;
        address.Interface = QString::fromLocal8Bit(entry->ifa_name);
        address.Loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        if (entry->ifa_addr->sa_family == AF_INET) {
            const in_addr& ip = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
            inet_ntop(AF_INET, &ip, text, sizeof text);
            address.LinkLocal = (ntohl(ip.s_addr) >> 16) == 0xA9FE;
        } else if (entry->ifa_addr->sa_family == AF_INET6) {
            const in6_addr& ip = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr)->sin6_addr;
            inet_ntop(AF_INET6, &ip, text, sizeof text);
            address.Ipv6 = true;
            address.LinkLocal = ip.s6_addr[0] == 0xFE && (ip.s6_addr[1] & 0xC0) == 0x80;
        } else {
            continue;
        }
        address.Address = QString::fromLatin1(text);
        list.push_back(address);
    }
    freeifaddrs(all);
    return list;
}

} // namespace vantora::platform
