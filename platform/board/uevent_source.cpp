/*
 * Receives the kernel's device events from a netlink socket. Open must succeed first; Receive then
 * waits with poll and hands over the raw bytes of one message. Its 0 covers a timeout, an error
 * and a source that is not open alike.
 */
#include "platform/uevent_source.h"

#include <linux/netlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/unique_fd.h"

namespace {

// Small on purpose: only the start of an event is looked at.
constexpr int kReceiveBufferBytes = 1024;
// nl_groups is a bit mask, so 1 selects the first group.
constexpr uint32_t kKernelEventGroup = 1;

class DeviceUeventSource final : public UeventSource {
public:
    bool Open() override
    {
        UniqueFd fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT));
        if (!fd.IsOpen())
            return false;
        const int size = kReceiveBufferBytes;
        ::setsockopt(fd.Get(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        address.nl_pid = static_cast<uint32_t>(::getpid());
        address.nl_groups = kKernelEventGroup;
        if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            return false;
        // The member takes over a bound socket only; a failed Open leaves it as it was.
        fd_ = std::move(fd);
        return true;
    }

    size_t Receive(std::span<char> out, int timeoutMs) override
    {
        // The timeout follows poll: 0 returns at once, a negative value waits without limit.
        pollfd waiting{fd_.Get(), POLLIN, 0};
        if (!fd_.IsOpen() || ::poll(&waiting, 1, timeoutMs) <= 0)
            return 0;
        // One call takes one datagram, and whatever does not fit in the span is lost.
        const ssize_t got = ::recv(fd_.Get(), out.data(), out.size(), 0);
        return got > 0 ? static_cast<size_t>(got) : 0;
    }

private:
    UniqueFd fd_;
};

}  // namespace

std::unique_ptr<UeventSource> MakeDeviceUeventSource() { return std::make_unique<DeviceUeventSource>(); }
