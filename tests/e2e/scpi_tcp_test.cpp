// scopeapp on the simulated board answers SCPI over TCP on its own port.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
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
    // Each round takes two lines, the names and then the values, so the groups stay paired through
    // the whole file.
    for (std::string names, values; std::getline(in, names) && std::getline(in, values);) {
        if (!names.starts_with(kGroup) || !values.starts_with(kGroup))
            continue;
        std::istringstream name(names.substr(kGroup.size()));
        std::istringstream value(values.substr(kGroup.size()));
        std::string field;
        uint64_t count = 0;
        // Names and values advance in step: after "TcpExt: A B" and "TcpExt: 5 7", A goes with 5
        // and B with 7.
        while (name >> field && value >> count) {
            if (field == "ListenOverflows")
                return count;
        }
    }
    return std::nullopt;
}

// The clock ticks a thread of `pid` named `name` has run, user and system time.
std::optional<long> ThreadTicks(pid_t pid, std::string_view name)
{
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code failure;
    for (const auto& task : std::filesystem::directory_iterator(tasks, failure)) {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        // The kernel keeps at most 15 characters of a thread's name. "scpi-tcp-accept" has exactly
        // 15; a longer `name` would never match.
        if (comm != name)
            continue;
        std::string stat;
        std::getline(std::ifstream(task.path() / "stat"), stat);
        // Past the name in parentheses come the fields from the state (3) on; 14 and 15 are
        // utime and stime.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string skipped;
        // Eleven fields, 3 to 13, are read away, which leaves field 14 as the next one.
        for (int field = 3; field < 14; ++field)
            fields >> skipped;
        long user = 0;
        long system = 0;
        if (fields >> user >> system)
            return user + system;
    }
    return std::nullopt;
}

// Each test gets a scopeapp of its own. A failed assertion in SetUp keeps the test body from
// running, so the bodies can count on a started instance.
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
    // Ask is told the length of the expected reply, 3 bytes for one answer and 6 for two. Surplus
    // bytes would not show in that comparison, which is why a silent wait follows the loop.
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
    // This also catches a late reply to the unknown query: it would arrive ahead of the "1" and
    // spoil the comparison.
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
        // The reply is never read, so the client leaves while its answer is still due or on its
        // way.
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
    // The answered query puts the instance to use first; a message found in a queue after it would
    // be a leftover.
    ASSERT_EQ(client.Ask("*OPC?\n", 3), "1\r\n");
    for (const char* folder : {"Data/Scpi", "Data/Web"}) {
        const std::optional<msqid_ds> status = ScpiQueueStatus(scope_.WorkDir(), folder);
        ASSERT_TRUE(status) << folder;
        // The mask keeps the nine permission bits; 0600 lets the owner read and write and gives
        // group and others nothing.
        EXPECT_EQ(status->msg_perm.mode & 0777, 0600u) << folder;
        EXPECT_EQ(status->msg_qnum, 0u) << folder;
    }
}

TEST_F(ScpiTcpTest, AcceptThreadRestsWhileDescriptorsAreUsedUpAndServesOnceTheyAreFree)
{
    using namespace std::chrono_literals;
    ScpiTcpClient first = scope_.ConnectScpi();
    ASSERT_EQ(first.Ask("*OPC?\n", 3), "1\r\n");
    const std::filesystem::path descriptors = "/proc/" + std::to_string(scope_.Pid()) + "/fd";
    // Counted after the first client was answered, so its connection is already part of the
    // number.
    const auto open = static_cast<rlim_t>(std::distance(std::filesystem::directory_iterator(descriptors), {}));
    // With descriptors 0 to 29 open the limit becomes 34, which leaves room for four more. Every
    // accepted connection needs at least one, so the 20 tries below are enough to use them up.
    const rlimit limit{open + 4, open + 4};
    ASSERT_EQ(::prlimit(scope_.Pid(), RLIMIT_NOFILE, &limit, nullptr), 0);
    // Clients until one goes unanswered: its connection waits in the listen queue.
    std::vector<ScpiTcpClient> clients;
    bool unanswered = false;
    // A successful connect proves nothing here, because the kernel completes the handshake before
    // the program accepts. Only a missing answer tells that the descriptors ran out.
    for (int n = 0; n < 20 && !unanswered; ++n) {
        clients.emplace_back(scope_.ConnectScpi(1000));
        unanswered = clients.back().Ask("*OPC?\n", 3, 500) != "1\r\n";
    }
    ASSERT_TRUE(unanswered) << "the descriptor limit was never reached";
    const std::optional<long> before = ThreadTicks(scope_.Pid(), "scpi-tcp-accept");
    std::this_thread::sleep_for(3s);
    const std::optional<long> after = ThreadTicks(scope_.Pid(), "scpi-tcp-accept");
    ASSERT_TRUE(before && after);
    // At 100 ticks a second the bound is 30 ticks, while a thread spinning through the 3 seconds
    // would run up about 300. The waiting connection keeps the listening socket ready, so retrying
    // accept without a pause would spin like that.
    EXPECT_LT(static_cast<double>(*after - *before), 0.3 * static_cast<double>(::sysconf(_SC_CLK_TCK)));
    // Closing the clients lets the server free their descriptors. The limit itself stays, so the
    // later client is served under it.
    clients.clear();
    ScpiTcpClient later = scope_.ConnectScpi();
    EXPECT_EQ(later.Ask("*OPC?\n", 3, 5000), "1\r\n");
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
    // Being connected is not enough to pass: a client whose handshake was dropped tries again and
    // may still get through. The kernel's counter shows such a drop.
    for (ScpiTcpClient& client : burst)
        ASSERT_TRUE(client.Connected());
    // A failed second reading gives nullopt, which differs from the value read before, so it fails
    // the test too.
    EXPECT_EQ(ListenOverflows(), overflowsBefore);
    EXPECT_EQ(burst.back().Ask("*OPC?\n", 3), "1\r\n");
}

}  // namespace
