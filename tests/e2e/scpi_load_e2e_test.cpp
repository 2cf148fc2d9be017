// Many SCPI clients at once against one scopeapp: every client gets exactly its own replies,
// in order, and a client that never reads holds up no one but itself.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/scopeapp_fixture.h"

namespace {

constexpr int kClients = 16;
constexpr int kQueriesPerClient = 500;
// A client's own set waits for a main-loop pass, so only every 50th query is one.
constexpr int kOwnSetEvery = 50;
constexpr int kReplyMs = 10000;
constexpr auto kLoadBound = std::chrono::seconds(60);

// A scale and a position of CH1 per client: the replies to its own queries tell the clients
// apart.
constexpr std::array<const char*, 8> kScales{"2mV", "5mV", "10mV", "20mV", "50mV", "100mV", "200mV", "500mV"};
constexpr std::array<const char*, 8> kScaleReplies{
    "2.000000e-03\r\n", "5.000000e-03\r\n", "1.000000e-02\r\n", "2.000000e-02\r\n",
    "5.000000e-02\r\n", "1.000000e-01\r\n", "2.000000e-01\r\n", "5.000000e-01\r\n"};
constexpr int kFirstPosition = 100;

struct FixedReplies {
    std::string identity;
    std::string info;
};

struct ClientOutcome {
    int answered = 0;
    std::string firstFault;  // empty while every reply was the right one
};

// A "#5" block with its length and line end, read whole; empty when the reply is not one.
std::string ReadBlock(ScpiTcpClient& client)
{
    std::string header = client.Read(7, kReplyMs);
    if (header.size() != 7 || !header.starts_with("#5") ||
        header.find_first_not_of("0123456789", 2) != std::string::npos)
        return {};
    const std::string rest = client.Read(std::stoul(header.substr(2)) + 2, kReplyMs);
    return rest.ends_with("\r\n") ? header + rest : std::string();
}

class ScpiLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scope_.Prepared());
        ASSERT_TRUE(scope_.Start()) << scope_.Stderr();
        ScpiTcpClient first = scope_.ConnectScpi();
        ASSERT_TRUE(first.Connected());
        replies_.identity = AskLine(first, "*IDN?\n");
        replies_.info = AskLine(first, "SYSTem:INFO?\n");
        ASSERT_TRUE(replies_.identity.ends_with("\r\n")) << replies_.identity;
        ASSERT_TRUE(replies_.info.ends_with("\r\n")) << replies_.info;
    }

    static std::string AskLine(ScpiTcpClient& client, std::string_view query)
    {
        return client.Send(query) ? client.ReadLine(kReplyMs) : std::string();
    }

    // Client `index` sends its queries in an order of its own. Its set and the queries of
    // what it set run under one lock, since the channel is shared by everyone.
    ClientOutcome RunClient(int index)
    {
        ClientOutcome outcome;
        ScpiTcpClient client = scope_.ConnectScpi();
        if (!client.Connected()) {
            outcome.firstFault = "no connection";
            return outcome;
        }
        const int position = kFirstPosition + index;
        // The set hands keys to the main loop; "*OPC?" answers once the loop took them.
        const std::string set = std::string("CHANnel1:SCALe ") + kScales[index % kScales.size()] +
                                "\nCHANnel1:POSition " + std::to_string(position) + "\n*OPC?\n";
        const std::string own = kScaleReplies[index % kScales.size()] + std::string{static_cast<char>(position), '\0'};
        std::mt19937 order(static_cast<unsigned>(index));
        for (int sent = 0; sent < kQueriesPerClient; ++sent) {
            std::string got;
            std::string expected;
            if (sent % kOwnSetEvery == index % kOwnSetEvery) {
                std::lock_guard lock(ownSetLock_);
                if (AskLine(client, set) == "1\r\n" && client.Send("CHANnel1:SCALe?\nCHANnel1:POSition?\n")) {
                    got = client.ReadLine(kReplyMs);
                    got += client.Read(2, kReplyMs);
                }
                expected = own;
            } else {
                switch (order() % 3) {
                case 0:
                    got = AskLine(client, "*IDN?\n");
                    expected = replies_.identity;
                    break;
                case 1:
                    got = AskLine(client, "SYSTem:INFO?\n");
                    expected = replies_.info;
                    break;
                default:
                    got = client.Send("SYSTem:SETup?\n") ? ReadBlock(client) : std::string();
                    expected = got.empty() ? "a whole settings block" : got;
                }
            }
            if (got != expected) {
                outcome.firstFault = "query " + std::to_string(sent) + ": expected " + expected + ", got " + got;
                return outcome;
            }
            ++outcome.answered;
        }
        if (const std::string extra = client.ReadFor(50); !extra.empty())
            outcome.firstFault = "a reply nobody asked for: " + extra;
        return outcome;
    }

    ScopeAppInstance scope_;
    FixedReplies replies_;
    std::mutex ownSetLock_;
};

TEST_F(ScpiLoadTest, EveryClientGetsItsOwnRepliesInOrderBesideOneThatNeverReads)
{
    // Its replies fill its socket buffers and then its connection's sender blocks.
    ScpiTcpClient stalled = scope_.ConnectScpi();
    ASSERT_TRUE(stalled.Connected());
    std::atomic<bool> stallerDone{false};
    std::thread staller([&] {
        for (int i = 0; i < 2000 && !stallerDone; ++i)
            if (!stalled.Send("SYSTem:SETup?\n"))
                break;
    });

    const auto start = std::chrono::steady_clock::now();
    std::vector<ClientOutcome> outcomes(kClients);
    {
        std::vector<std::jthread> clients;
        for (int index = 0; index < kClients; ++index)
            clients.emplace_back([&, index] { outcomes[index] = RunClient(index); });
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    stallerDone = true;
    ::shutdown(stalled.Fd(), SHUT_RDWR);
    staller.join();

    for (int index = 0; index < kClients; ++index) {
        EXPECT_EQ(outcomes[index].answered, kQueriesPerClient) << "client " << index;
        EXPECT_EQ(outcomes[index].firstFault, "") << "client " << index;
    }
    EXPECT_LT(elapsed, kLoadBound);
    ScpiTcpClient after = scope_.ConnectScpi();
    EXPECT_EQ(AskLine(after, "*OPC?\n"), "1\r\n");
}

}  // namespace
