// A reply of about 1 MB fetched by device_read over VXI-11 on loopback TCP against the same
// bytes over a plain pair of loopback TCP sockets, each answering a one-line request, in the
// same run.

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/unique_fd.h"
#include "remote/vxi11_rig.h"

namespace {

constexpr size_t kDataBytes = 1000000;
// "#71000000", the data, CR LF.
constexpr size_t kReplyBytes = 9 + kDataBytes + 2;

void ReplyOverVxi11(benchmark::State& state)
{
    Vxi11Client client;
    if (!client.Connected() || client.CreateLink("inst0").error != vxi11_error::kNone) {
        state.SkipWithError("no VXI-11 service");
        return;
    }
    const std::string query = "BLOCK? " + std::to_string(kDataBytes) + "\n";
    // Both clients read into one buffer made beforehand, so only the sending side differs.
    std::vector<char> reply(kReplyBytes);
    for (auto _ : state) {
        client.Write(query, true);
        if (client.ReadInto(reply, 5000) != kReplyBytes)
            state.SkipWithError("short reply");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kReplyBytes));
}
BENCHMARK(ReplyOverVxi11)->UseRealTime();

// The baseline: a connected pair of loopback TCP sockets, one end answering each request
// line with the prebuilt reply.
void SameBytesOverLoopbackTcp(benchmark::State& state)
{
    UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    UniqueFd near(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (::bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener.Get(), 1) != 0 ||
        ::getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::connect(near.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        state.SkipWithError("no loopback connection");
        return;
    }
    UniqueFd far(::accept(listener.Get(), nullptr, nullptr));
    const std::string reply(kReplyBytes, 'r');
    std::thread server([&far, &reply] {
        char request[64];
        while (::recv(far.Get(), request, sizeof(request), 0) > 0) {
            for (size_t sent = 0; sent < reply.size();) {
                const ssize_t done = ::send(far.Get(), reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (done <= 0)
                    return;
                sent += static_cast<size_t>(done);
            }
        }
    });
    const std::string query = "BLOCK? " + std::to_string(kDataBytes) + "\n";
    std::vector<char> received(kReplyBytes);
    for (auto _ : state) {
        ::send(near.Get(), query.data(), query.size(), MSG_NOSIGNAL);
        for (size_t got = 0; got < received.size();) {
            const ssize_t done = ::recv(near.Get(), received.data() + got, received.size() - got, 0);
            if (done <= 0) {
                state.SkipWithError("short reply");
                break;
            }
            got += static_cast<size_t>(done);
        }
    }
    ::shutdown(near.Get(), SHUT_RDWR);
    server.join();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kReplyBytes));
}
BENCHMARK(SameBytesOverLoopbackTcp)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
