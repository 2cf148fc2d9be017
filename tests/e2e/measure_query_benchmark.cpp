// MEASure:VPP? answered from a fresh bank against *IDN?, both round trips over one loopback
// TCP connection to a running scopeapp in the same run. A bank stays fresh for 500 ms, so the
// median leaves out the one query in each half second that fetches. The bar: a ratio of at
// most 1.5.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "e2e/scopeapp_fixture.h"

namespace {

constexpr int kRoundTrips = 500;

struct Setup {
    Setup()
    {
        scope.WriteBoardJson(R"("fpga": {"acquisition": {"noise_codes": 0}}, "signals": {"ch1": {"shape": "square",)"
                             R"( "frequency": 500000, "amplitude": 3.0, "offset": 1.5, "edge_ns": 0}})");
        if (!scope.Prepared() || !scope.Start())
            return;
        client = std::make_unique<ScpiTcpClient>(scope.ConnectScpi());
        client->Send("TRIGger:LEVel 1.5\n");
        identity = client->Ask("*IDN?\n", 1, 10000) + client->ReadLine(10000);
    }

    ScopeAppInstance scope;
    std::unique_ptr<ScpiTcpClient> client;
    std::string identity;
};

Setup& Shared()
{
    static Setup setup;
    return setup;
}

double MedianMicros(ScpiTcpClient& client, const std::string& query, size_t replyBytes)
{
    std::vector<double> micros;
    for (int i = 0; i < kRoundTrips; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (client.Ask(query, replyBytes, 10000).size() != replyBytes)
            return 0.0;
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    return micros[micros.size() / 2];
}

void FreshVppAgainstIdn(benchmark::State& run)
{
    Setup& setup = Shared();
    if (!setup.client || !setup.identity.ends_with("\r\n")) {
        run.SkipWithError("scopeapp did not answer");
        return;
    }
    const std::string vpp = "3.000000e+00\r\n";
    double idn = 0.0;
    double query = 0.0;
    for (auto _ : run) {
        idn = MedianMicros(*setup.client, "*IDN?\n", setup.identity.size());
        query = MedianMicros(*setup.client, "MEASure:VPP?\n", vpp.size());
    }
    if (idn <= 0.0 || query <= 0.0) {
        run.SkipWithError("a round trip came back short");
        return;
    }
    run.counters["idn_median_us"] = idn;
    run.counters["vpp_median_us"] = query;
    run.counters["ratio"] = query / idn;
}
BENCHMARK(FreshVppAgainstIdn)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
