/*
 * Carries simulated device events as datagrams through a Unix socket file. Open binds the
 * receiving end, Receive waits for one event at a time, and SendSimUevent sends from a short-lived
 * socket of its own. Both ends must use the same path.
 */
#include "platform/sim/devices/sim_uevent_source.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/unix_socket.h"

std::filesystem::path UeventSocketPath(const std::filesystem::path& root) { return root / "run" / "uevent.sock"; }

SimUeventSource::~SimUeventSource()
{
    // fd_ is set only after a successful bind, so a source that never opened does not delete the
    // file.
    if (fd_.IsOpen())
        ::unlink(socketPath_.c_str());
}

bool SimUeventSource::Open()
{
    sockaddr_un address{};
    if (!MakeUnixAddress(socketPath_, address))
        return false;
    UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd.IsOpen())
        return false;
    ::unlink(socketPath_.c_str());
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return false;
    fd_ = std::move(fd);
    return true;
}

size_t SimUeventSource::Receive(std::span<char> out, int timeoutMs)
{
    pollfd waiting{fd_.Get(), POLLIN, 0};
    // A timeout, a failed poll and an unopened source all give 0; a negative timeout waits without
    // limit.
    if (!fd_.IsOpen() || ::poll(&waiting, 1, timeoutMs) <= 0)
        return 0;
    // An event longer than out is cut, and the rest of its datagram is lost.
    const ssize_t got = ::recv(fd_.Get(), out.data(), out.size(), 0);
    return got > 0 ? static_cast<size_t>(got) : 0;
}

bool SendSimUevent(const std::filesystem::path& socketPath, std::string_view event)
{
    sockaddr_un address{};
    if (!MakeUnixAddress(socketPath, address))
        return false;
    const UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    return fd.IsOpen() && ::sendto(fd.Get(), event.data(), event.size(), MSG_NOSIGNAL,
                                   reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
                              static_cast<ssize_t>(event.size());
}
