/*
 * Reads the IPv4 address and netmask of one interface with two ioctls on a socket that lives for a
 * single Read. The requests fail independently, so one value can be 0 while the other is set.
 */
#include "platform/net_if.h"

#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstring>

#include "platform/unique_fd.h"

namespace {

// 0 when the request fails, as an unconfigured interface reads.
uint32_t RequestAddress(int fd, unsigned long request, const std::string& interfaceName)
{
    ifreq message{};
    std::memcpy(message.ifr_name, interfaceName.data(), interfaceName.size());
    message.ifr_addr.sa_family = AF_INET;
    if (::ioctl(fd, request, &message) != 0)
        return 0;
    sockaddr_in address{};
    std::memcpy(&address, &message.ifr_addr, sizeof(address));
    return address.sin_addr.s_addr;
}

class DeviceNetIf final : public NetIf {
public:
    NetIfAddresses Read(const std::string& interfaceName) override
    {
        NetIfAddresses result;
        const UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        // Recorded before the name is checked, so a name that is too long still reports the socket
        // as made.
        result.socketMade = fd.IsOpen();
        // A longer name would be cut by the kernel's copy and name another interface.
        if (!fd.IsOpen() || interfaceName.size() >= IFNAMSIZ)
            return result;
        result.address = RequestAddress(fd.Get(), SIOCGIFADDR, interfaceName);
        result.netmask = RequestAddress(fd.Get(), SIOCGIFNETMASK, interfaceName);
        return result;
    }
};

}  // namespace

std::unique_ptr<NetIf> MakeDeviceNetIf() { return std::make_unique<DeviceNetIf>(); }
