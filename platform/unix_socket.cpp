/*
 * Builds UNIX-domain socket addresses, connects stream clients through them and sends text whole,
 * reporting failure as a false result or a descriptor that is not open.
 */
#include "platform/unix_socket.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>

bool MakeUnixAddress(const std::filesystem::path& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    // The terminating NUL needs a byte too: with Linux's 108-byte sun_path, 107 characters fit and
    // 108 do not.
    if (text.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

UniqueFd ConnectUnixStream(const std::filesystem::path& path)
{
    sockaddr_un address;
    if (!MakeUnixAddress(path, address))
        return {};
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.IsOpen() && ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        fd.Reset();
    return fd;
}

bool SendAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t sent = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        // One send may take only part: when 60 of 100 bytes go out, the next pass sends the
        // remaining 40.
        text.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}
