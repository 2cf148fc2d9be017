// Clients of a busy instrument: every query is answered, to its own client, in the order of
// its lines, however long the main loop is held up; a query nobody answers costs nothing.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/scopeapp_fixture.h"
#include "e2e/shared_scopeapp_test.h"

namespace {

using namespace std::chrono_literals;

// Far above an answer's time, far below the transport's cap: a lost reply shows as a timeout.
constexpr int kReplyMs = 15000;
constexpr int kClients = 8;

class BusyInstrumentE2eTest : public SharedScopeAppTest<BusyInstrumentE2eTest> {
public:
    // Probes at 1X; CH1 the square that an auto set-up puts at 1 V/div, CH2 silent.
    static void Prepare(ScopeAppInstance& scope)
    {
        scope.WriteBoardJson(R"("signals": {"ch1": {"shape": "square", "frequency": 1000, "amplitude": 3.0,)"
                             R"( "offset": 1.5}, "ch2": {"shape": "off"}})");
    }
};

struct ClientTally {
    int answered = 0;
    std::string firstFault;  // empty while every reply was the right one
};

// Asks *IDN? and CHANnel1:SCALe? by turns until told to stop; the two replies look nothing
// alike, so one sent to the wrong question or the wrong client shows.
void QueryUntil(ScopeAppInstance& scope, const std::atomic<bool>& stop, const std::string& identity,
                ClientTally& tally)
{
    static const std::regex scale(R"([0-9]\.[0-9]{6}e[+-][0-9]{2}\r\n)");
    ScpiTcpClient client = scope.ConnectScpi();
    while (!stop && tally.firstFault.empty()) {
        for (const bool askIdentity : {true, false}) {
            if (!client.Send(askIdentity ? "*IDN?\n" : "CHANnel1:SCALe?\n")) {
                tally.firstFault = "send failed";
                return;
            }
            const std::string reply = client.ReadLine(kReplyMs);
            const bool right = askIdentity ? reply == identity : std::regex_match(reply, scale);
            if (!right) {
                tally.firstFault = (askIdentity ? "*IDN? got " : "CHANnel1:SCALe? got ") + reply;
                return;
            }
            ++tally.answered;
        }
    }
}

TEST_F(BusyInstrumentE2eTest, EveryClientGetsItsOwnRepliesWhileAutoSetUpsHoldTheMainLoop)
{
    ASSERT_TRUE(client_->Send("*IDN?\n"));
    const std::string identityLine = client_->ReadLine(kReplyMs);
    ASSERT_TRUE(identityLine.ends_with("\r\n")) << identityLine;

    std::atomic<bool> stop{false};
    std::vector<ClientTally> tallies(kClients);
    std::vector<std::thread> clients;
    for (ClientTally& tally : tallies)
        clients.emplace_back([&] { QueryUntil(*scope_, stop, identityLine, tally); });

    // One auto set-up from the panel, one from SCPI; "*OPC?" answers once both have run.
    std::this_thread::sleep_for(200ms);
    const ChildResult press = scope_->Simctl({"panel", "press", "AUTOSET"});
    EXPECT_EQ(press.exitCode, 0) << press.err;
    ASSERT_TRUE(client_->Send("CHANnel1:SCALe 0.02\nAUTO\n*OPC?\n"));
    EXPECT_EQ(client_->ReadLine(kReplyMs), "1\r\n");
    ASSERT_TRUE(client_->Send("CHANnel1:SCALe?\n"));
    EXPECT_EQ(client_->ReadLine(kReplyMs), "1.000000e+00\r\n");

    stop = true;
    for (std::thread& client : clients)
        client.join();
    for (const ClientTally& tally : tallies) {
        EXPECT_EQ(tally.firstFault, "");
        EXPECT_GT(tally.answered, 0);
    }
}

TEST_F(BusyInstrumentE2eTest, LinesOfRandomBytesCostNothingBeforeTheNextQuery)
{
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> byte(1, 255);
    std::string lines;
    for (int n = 0; n < 200; ++n) {
        std::string line(40, '?');
        for (size_t at = 1; at < line.size(); ++at) {
            // A line end would split the line; a '#' would start a data block that, as it
            // should, takes in whatever follows.
            do
                line[at] = static_cast<char>(byte(random));
            while (line[at] == '\n' || line[at] == '#');
        }
        lines += line + "\n";
    }
    ASSERT_TRUE(client_->Send(lines));
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(client_->Send("*IDN?\n"));
    const std::string reply = client_->ReadLine(kReplyMs);
    EXPECT_TRUE(reply.starts_with("VELKO Technologies,")) << reply;
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 1s);
}

}  // namespace
