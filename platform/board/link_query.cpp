/*
 * Asks the kernel through the ethtool ioctl whether a network interface has link. Open makes the
 * socket that carries the requests and must succeed before Query can answer; that socket then
 * serves later queries too.
 */
#include "platform/link_query.h"

#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "platform/unique_fd.h"

namespace {

class DeviceLinkQuery final : public LinkQuery {
public:
    bool Open() override
    {
        fd_.Reset(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        return fd_.IsOpen();
    }

    int Query(const std::string& interfaceName) override
    {
        // A longer name would be cut by the kernel's copy and name another interface.
        if (!fd_.IsOpen() || interfaceName.size() >= IFNAMSIZ) {
            errno = ENODEV;
            return -1;
        }
        ethtool_value value{};
        value.cmd = ETHTOOL_GLINK;
        ifreq request{};
        // The length check leaves at least one zero byte behind the name, which ends the string:
        // IFNAMSIZ is 16 on Linux, so a name has at most 15 characters.
        std::memcpy(request.ifr_name, interfaceName.data(), interfaceName.size());
        request.ifr_data = reinterpret_cast<char*>(&value);
        if (::ioctl(fd_.Get(), SIOCETHTOOL, &request) != 0)
            return -1;
        return value.data != 0 ? 1 : 0;
    }

private:
    UniqueFd fd_;
};

}  // namespace

std::unique_ptr<LinkQuery> MakeDeviceLinkQuery() { return std::make_unique<DeviceLinkQuery>(); }
