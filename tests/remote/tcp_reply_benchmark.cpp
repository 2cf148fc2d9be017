// A block reply of about 2 MiB over the SCPI TCP transport against the same bytes sent over
// a plain loopback TCP connection, each answering a one-line request, in the same run.

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <string>
#include <thread>
#include <vector>

#include "framework/scpi/scpi.h"
#include "remote/scpi_tcp_rig.h"
#include "support/scpi_tcp_client.h"

namespace {

// The largest block whose reply stays below the 0x200000-byte limit.
constexpr size_t kDataBytes = 0x200000 - 13;
constexpr size_t kReplyBytes = 2 + 7 + kDataBytes + 2;

// Both clients read into one buffer made beforehand, so only the sending side differs.
bool AskAndReceive(ScpiTcpClient& client, const std::string& query, std::vector<char>& reply)
{
    if (!client.Send(query))
        return false;
    for (size_t received = 0; received < reply.size();) {
        const ssize_t got = ::recv(client.Fd(), reply.data() + received, reply.size() - received, 0);
        if (got <= 0)
            return false;
        received += static_cast<size_t>(got);
    }
    return true;
}

void ReplyBlockOverScpiTcp(benchmark::State& state)
{
    ScpiTcpClient client(ScpiRigPort());
    const std::string query = "BLOCK? " + std::to_string(kDataBytes) + "\n";
    std::vector<char> reply(kReplyBytes);
    for (auto _ : state) {
        if (!AskAndReceive(client, query, reply))
            state.SkipWithError("short reply");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kReplyBytes));
}
BENCHMARK(ReplyBlockOverScpiTcp)->UseRealTime();

// The baseline: a server thread that answers each request line with the prebuilt reply.
void SameBytesOverPlainTcp(benchmark::State& state)
{
    UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(listener.Get(), 1);
    ::getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    const std::string reply(kReplyBytes, 'r');
    std::thread server([&] {
        UniqueFd peer(::accept(listener.Get(), nullptr, nullptr));
        char request[64];
        while (::recv(peer.Get(), request, sizeof(request), 0) > 0) {
            for (size_t sent = 0; sent < reply.size();) {
                const ssize_t done = ::send(peer.Get(), reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (done <= 0)
                    return;
                sent += static_cast<size_t>(done);
            }
        }
    });
    {
        ScpiTcpClient client(ntohs(address.sin_port));
        const std::string query = "BLOCK? " + std::to_string(kDataBytes) + "\n";
        std::vector<char> reply(kReplyBytes);
        for (auto _ : state) {
            if (!AskAndReceive(client, query, reply))
                state.SkipWithError("short reply");
        }
    }
    server.join();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kReplyBytes));
}
BENCHMARK(SameBytesOverPlainTcp)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
