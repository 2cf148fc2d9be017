#pragma once
// A plain SCPI client over TCP for tests: every wait is bounded.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "platform/unique_fd.h"

// A TCP port on the loopback interface that nobody listens on right now.
inline uint16_t FreeTcpPort()
{
    UniqueFd probe(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(probe.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(probe.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

class ScpiTcpClient {
public:
    // Connects to the loopback port, trying again until it answers or `waitMs` passed.
    explicit ScpiTcpClient(uint16_t port, int waitMs = 5000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        do {
            UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(port);
            if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
                fd_ = std::move(fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < deadline);
    }

    bool Connected() const { return fd_.IsOpen(); }
    int Fd() const { return fd_.Get(); }

    bool Send(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            bytes.remove_prefix(static_cast<size_t>(sent));
        }
        return true;
    }

    // Everything that arrives until `count` bytes are in or `timeoutMs` passed.
    std::string Read(size_t count, int timeoutMs = 2000)
    {
        std::string received;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        char buffer[65536];
        while (received.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd ready{fd_.Get(), POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
                break;
            const ssize_t got = ::recv(fd_.Get(), buffer, std::min(sizeof(buffer), count - received.size()), 0);
            if (got <= 0)
                break;
            received.append(buffer, static_cast<size_t>(got));
        }
        return received;
    }

    // One reply line with its line end; what came when `timeoutMs` passed first.
    std::string ReadLine(int timeoutMs = 2000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::string line;
        while (!line.ends_with('\n')) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            const std::string byte = left.count() > 0 ? Read(1, static_cast<int>(left.count())) : std::string();
            if (byte.empty())
                break;
            line += byte;
        }
        return line;
    }

    // Whatever arrives within `ms`: for checking that nothing does.
    std::string ReadFor(int ms) { return Read(SIZE_MAX, ms); }

    // Sends a query and reads as many bytes as the expected reply has.
    std::string Ask(std::string_view query, size_t replyBytes, int timeoutMs = 2000)
    {
        if (!Send(query))
            return {};
        return Read(replyBytes, timeoutMs);
    }

    // Sends a query line and returns its reply line without the line end; empty on no reply.
    std::string AskLine(const std::string& query, int timeoutMs = 2000)
    {
        if (!Send(query + "\n"))
            return {};
        std::string line = ReadLine(timeoutMs);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        return line;
    }

private:
    UniqueFd fd_;
};
