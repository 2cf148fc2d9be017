// scopeapp on the simulated board answers SCPI over TCP on its own port.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/scopeapp_fixture.h"
#include "support/scpi_queues.h"

namespace {

// The kernel's count of handshakes dropped because a listen queue was full; its "TcpExt:"
// lines in /proc/net/netstat hold the names, then the values.
std::optional<uint64_t> ListenOverflows()
{
    constexpr std::string_view kGroup = "TcpExt:";
    std::ifstream in("/proc/net/netstat");
    for (std::string names, values; std::getline(in, names) && std::getline(in, values);) {
        if (!names.starts_with(kGroup) || !values.starts_with(kGroup))
            continue;
        std::istringstream name(names.substr(kGroup.size()));
        std::istringstream value(values.substr(kGroup.size()));
        std::string field;
        uint64_t count = 0;
        while (name >> field && value >> count) {
            if (field == "ListenOverflows")
                return count;
        }
    }
    return std::nullopt;
}

class ScpiTcpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scope_.Prepared());
        ASSERT_TRUE(scope_.Start()) << scope_.Stderr();
    }

    ScopeAppInstance scope_;
};

TEST_F(ScpiTcpTest, OperationCompleteIsAnsweredForEveryLine)
{
    ScpiTcpClient client = scope_.ConnectScpi();
    ASSERT_TRUE(client.Connected());
    struct Case {
        const char* request;
        const char* reply;
    };
    const Case cases[] = {
        {"*OPC?\n", "1\r\n"},
        {"*OPC?\r\n", "1\r\n"},
        {"*OPC?\n*OPC?\n", "1\r\n1\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(client.Ask(c.request, std::string_view(c.reply).size()), c.reply) << c.request;
    EXPECT_EQ(client.ReadFor(100), "");
}

TEST_F(ScpiTcpTest, UnknownQueryGetsSilenceAndTheConnectionGoesOn)
{
    ScpiTcpClient client = scope_.ConnectScpi();
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(client.Send("NOSUCH?\n"));
    EXPECT_EQ(client.ReadFor(1500), "");
    EXPECT_EQ(client.Ask("*OPC?\n", 3), "1\r\n");
    // Start-up sends the console to the board's "/dev/null", which the simulated board keeps.
    const std::string console = ReadWholeFile(scope_.Root() / "sim" / "console.log");
    EXPECT_NE(console.find("###### INSTR_ERR ########"), std::string::npos) << console;
}

TEST_F(ScpiTcpTest, ClientThatClosesLeavesTheOthersWorking)
{
    ScpiTcpClient staying = scope_.ConnectScpi();
    ASSERT_TRUE(staying.Connected());
    {
        ScpiTcpClient leaving = scope_.ConnectScpi();
        ASSERT_TRUE(leaving.Connected());
        ASSERT_TRUE(leaving.Send("*OPC?\n"));
    }
    EXPECT_EQ(staying.Ask("*OPC?\n", 3), "1\r\n");
    ScpiTcpClient later = scope_.ConnectScpi();
    ASSERT_TRUE(later.Connected());
    EXPECT_EQ(later.Ask("*OPC?\n", 3), "1\r\n");
    EXPECT_EQ(staying.Ask("*OPC?\n", 3), "1\r\n");
}

TEST_F(ScpiTcpTest, BothQueuesAreOwnerOnlyAndEmpty)
{
    ScpiTcpClient client = scope_.ConnectScpi();
    ASSERT_TRUE(client.Connected());
    ASSERT_EQ(client.Ask("*OPC?\n", 3), "1\r\n");
    for (const char* folder : {"Data/Scpi", "Data/Web"}) {
        const std::optional<msqid_ds> status = ScpiQueueStatus(scope_.WorkDir(), folder);
        ASSERT_TRUE(status) << folder;
        EXPECT_EQ(status->msg_perm.mode & 0777, 0600u) << folder;
        EXPECT_EQ(status->msg_qnum, 0u) << folder;
    }
}

// The overflow count is the whole machine's, so this suite runs with no other test beside it.
class ListenBacklogTest : public ScpiTcpTest {};

TEST_F(ListenBacklogTest, ABurstOfConnectionsFitsTheListenQueue)
{
    ScpiTcpClient first = scope_.ConnectScpi();
    ASSERT_EQ(first.Ask("*OPC?\n", 3), "1\r\n");
    const std::optional<uint64_t> overflowsBefore = ListenOverflows();
    ASSERT_TRUE(overflowsBefore);
    std::vector<ScpiTcpClient> burst;
    for (int i = 0; i < 200; ++i)
        burst.emplace_back(scope_.ConnectScpi(1000));
    for (ScpiTcpClient& client : burst)
        ASSERT_TRUE(client.Connected());
    EXPECT_EQ(ListenOverflows(), overflowsBefore);
    EXPECT_EQ(burst.back().Ask("*OPC?\n", 3), "1\r\n");
}

}  // namespace
