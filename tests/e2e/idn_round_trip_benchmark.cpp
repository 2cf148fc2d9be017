// The "*IDN?" round trip of a running scopeapp against a bare echo of the same reply over a
// loopback TCP connection: median and p99 of 1000 sequential queries each, and their ratio.
// Run by hand: build/tests/e2e/idn_round_trip_benchmark

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "e2e/scopeapp_fixture.h"

namespace {

// Times the same query against the running application and against a bare socket server in a
// thread of this process, then prints both spreads and their quotient. main first reads the
// identity line, and its length sets how many bytes RoundTrips waits for on either connection, so
// both sides carry equal replies. An empty vector stands for a failed measurement. main has to
// test for it before calling SpreadOf, which indexes the samples without checking their number.
constexpr int kQueries = 1000;
constexpr char kQuery[] = "*IDN?\n";

struct Spread {
    double medianUs = 0;
    double p99Us = 0;
};

// Sends the query `kQueries` times and waits for `replyBytes` each time; empty on a short reply.
std::vector<double> RoundTrips(ScpiTcpClient& client, size_t replyBytes)
{
    std::vector<double> micros;
    for (int i = 0; i < kQueries; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (client.Ask(kQuery, replyBytes).size() != replyBytes)
            return {};
        // The clock is read again after Ask has returned the full reply, so a sample covers
        // sending, answering and receiving.
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    return micros;
}

Spread SpreadOf(std::vector<double> micros)
{
    std::sort(micros.begin(), micros.end());
    // With 1000 samples these are indices 500 and 990, so nine samples lie above the p99 value.
    // Multiplying before dividing matters: 99 / 100 alone is 0 in integers. The vector must not be
    // empty.
    return {micros[micros.size() / 2], micros[micros.size() * 99 / 100]};
}

// A server thread that answers every received query line with `reply`.
std::vector<double> EchoRoundTrips(const std::string& reply)
{
    UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // The port stays 0, which lets the kernel pick a free one; getsockname then writes the chosen
    // port back into address for the client.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener.Get(), 1) != 0 ||
        ::getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return {};
    std::thread server([&] {
        UniqueFd peer(::accept(listener.Get(), nullptr, nullptr));
        char request[64];
        while (::recv(peer.Get(), request, sizeof(request), 0) > 0) {
            if (::send(peer.Get(), reply.data(), reply.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(reply.size()))
                return;
        }
    });
    std::vector<double> micros;
    {
        // The client lives in its own block so that its connection ends before the join. The
        // server thread leaves its loop when recv stops returning data, and joining with the
        // client still open would wait forever.
        ScpiTcpClient client(ntohs(address.sin_port));
        micros = RoundTrips(client, reply.size());
    }
    server.join();
    return micros;
}

}  // namespace

int main()
{
    ScopeAppInstance scope;
    if (!scope.Prepared() || !scope.Start()) {
        std::fprintf(stderr, "scopeapp did not start\n%s", scope.Stderr().c_str());
        return 1;
    }
    ScpiTcpClient client = scope.ConnectScpi();
    client.Send(kQuery);
    // The line keeps its "\r\n", so identity.size() counts those two bytes as well.
    const std::string identity = client.ReadLine(10000);
    if (!identity.ends_with("\r\n")) {
        std::fprintf(stderr, "no reply to *IDN?\n");
        return 1;
    }
    const std::vector<double> scopeMicros = RoundTrips(client, identity.size());
    const std::vector<double> echoMicros = EchoRoundTrips(identity);
    if (scopeMicros.empty() || echoMicros.empty()) {
        std::fprintf(stderr, "a round trip came back short\n");
        return 1;
    }
    const Spread scopeSpread = SpreadOf(scopeMicros);
    const Spread echoSpread = SpreadOf(echoMicros);
    std::printf("%-12s %12s %12s\n", "", "median us", "p99 us");
    std::printf("%-12s %12.1f %12.1f\n", "*IDN?", scopeSpread.medianUs, scopeSpread.p99Us);
    std::printf("%-12s %12.1f %12.1f\n", "echo", echoSpread.medianUs, echoSpread.p99Us);
    std::printf("%-12s %12.2f %12.2f\n", "ratio", scopeSpread.medianUs / echoSpread.medianUs,
                scopeSpread.p99Us / echoSpread.p99Us);
    return 0;
}
