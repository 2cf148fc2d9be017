/*
 * Stands in for a USBTMC device by exchanging packets with a host program over a local socket.
 * Start makes the listening socket and must come before Open; Read accepts a host when none is
 * attached, and Write sends to that same host. A host that leaves or a failed transfer leads to
 * Detach, after which the next Read waits for another one. Atomic counters let the control command
 * report on this without touching the socket.
 */
#include "platform/sim/devices/sim_usbtmc.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "platform/sim/control/control_socket.h"
#include "platform/unix_socket.h"

namespace {

using json = nlohmann::json;

// One host at a time; a second one waits until the first has gone.
constexpr int kListenBacklog = 4;

}  // namespace

std::string ReadSimUsbtmcConfig(const json& value, SimUsbtmcConfig& config)
{
    if (!value.is_object())
        return R"(must be an object {"fault": "none|missing"})";
    for (const auto& [key, setting] : value.items()) {
        if (key != "fault")
            return "unknown key \"" + key + "\"";
        // Comparing the JSON value with a literal refuses other types too: 1 or null equals
        // neither name.
        if (setting != "none" && setting != "missing")
            return "fault must be none or missing";
        config.missing = setting == "missing";
    }
    return {};
}

json SimUsbtmcConfigJson(const SimUsbtmcConfig& config) { return json{{"fault", config.missing ? "missing" : "none"}}; }

SimUsbtmc::SimUsbtmc(std::filesystem::path socketPath, const SimUsbtmcConfig& config, Clock& clock)
    : socketPath_(std::move(socketPath)), config_(config), backoff_(clock, "simulated USBTMC host socket")
{
}

bool SimUsbtmc::Start(std::string& error)
{
    std::error_code ignored;
    std::filesystem::remove(socketPath_, ignored);
    // The old socket file is gone by now and listener_ stays empty, so no host can connect and
    // Open fails with ENOENT.
    if (config_.missing)
        return true;
    sockaddr_un address;
    if (!MakeUnixAddress(socketPath_, address)) {
        error = "USBTMC socket path too long: " + socketPath_.string();
        return false;
    }
    listener_.Reset(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!listener_.IsOpen() ||
        ::bind(listener_.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener_.Get(), kListenBacklog) != 0) {
        error = "cannot make the USBTMC socket " + socketPath_.string() + ": " + std::strerror(errno);
        // Drops a socket that was made but could not be bound or listen, because Open judges by
        // listener_ alone.
        listener_.Reset();
        return false;
    }
    return true;
}

bool SimUsbtmc::Open()
{
    // Checks for the listener, not for a host: an open succeeds with none attached, and the
    // waiting is left to Read.
    if (!listener_.IsOpen()) {
        errno = ENOENT;
        return false;
    }
    open_ = true;
    return true;
}

ssize_t SimUsbtmc::Read(std::span<uint8_t> packet)
{
    if (!open_) {
        errno = EBADF;
        return -1;
    }
    // A host kept across a Close skips this loop. Otherwise accept4 blocks until one connects; a
    // failure is reported to backoff_ and the accept is tried again.
    while (!host_.IsOpen()) {
        const int host = ::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (host < 0) {
            backoff_.Failed(errno);
            continue;
        }
        backoff_.Succeeded();
        host_.Reset(host);
        hostAttached_ = true;
    }
    for (;;) {
        // A sequenced-packet socket gives one packet per recv and discards what does not fit, so
        // an overlong packet is cut, not continued in the next read.
        const ssize_t received = ::recv(host_.Get(), packet.data(), std::min(packet.size(), kUsbtmcPacketBytes), 0);
        if (received < 0 && errno == EINTR)
            continue;
        // A result of 0 is taken as the host having left. It is detached then and after an error,
        // so that the next Read can accept another.
        if (received > 0)
            ++outPackets_;
        else
            Detach();
        return received;
    }
}

ssize_t SimUsbtmc::Write(std::span<const uint8_t> bytes)
{
    // Write does not accept a host itself; an earlier Read must have done so, or the result is
    // ENOTCONN.
    if (!open_ || !host_.IsOpen()) {
        errno = open_ ? ENOTCONN : EBADF;
        return -1;
    }
    ssize_t sent = 0;
    do {
        sent = ::send(host_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        // Closing the socket can change errno, so the cause of the failure is kept across Detach.
        const int error = errno;
        Detach();
        errno = error;
        return -1;
    }
    ++inWrites_;
    // An empty write counts twice: three writes with one empty give in_writes 3 and
    // zero_length_writes 1.
    if (bytes.empty())
        ++zeroLengthWrites_;
    return sent;
}

int SimUsbtmc::Close()
{
    open_ = false;
    return 0;
}

// The packet counters are left as they are, so they add up over successive hosts.
void SimUsbtmc::Detach()
{
    host_.Reset();
    hostAttached_ = false;
}

void RegisterUsbtmcControl(ControlSocket& control, const SimUsbtmc& usbtmc)
{
    control.Register("usbtmc", "the USBTMC host stand-in: host and packet counts",
                     [&usbtmc](std::span<const std::string> words) {
                         if (!words.empty())
                             return ControlReply::Error("usage: usbtmc");
                         // Each value is loaded on its own, so a reply during traffic can mix
                         // counts from slightly different moments.
                         return ControlReply{{std::string("host ") + (usbtmc.HostAttached() ? "attached" : "none"),
                                              "out_packets " + std::to_string(usbtmc.OutPackets()),
                                              "in_writes " + std::to_string(usbtmc.InWrites()),
                                              "zero_length_writes " + std::to_string(usbtmc.ZeroLengthWrites())},
                                             {}};
                     });
}
