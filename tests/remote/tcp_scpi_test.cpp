// SCPI over a real TCP connection: the engine, its queue and the TCP server of this process.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/scpi/scpi.h"
#include "remote/scpi_tcp_rig.h"
#include "remote/scpi_test_pages.h"
#include "support/scpi_tcp_client.h"

namespace {

// The reply to *OPC?, which Sync uses as a barrier and whose three characters are also the byte
// count it asks for.
constexpr std::string_view kDone = "1\r\n";

// Each test gets its own fresh connection, but the engine, the TCP server and PageLog belong to
// the process and carry state from one test to the next. A test that looks at the log or the lock
// owner therefore resets it first.
class TcpScpiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client_.emplace(ScpiRigPort());
        ASSERT_TRUE(client_->Connected());
    }

    // Every request so far has been handled once *OPC? answers.
    void Sync(ScpiTcpClient& client) { ASSERT_EQ(client.Ask("*OPC?\n", kDone.size()), kDone); }

    // Held as an optional because the connection is made in SetUp, where a failure can stop the
    // test through an assertion.
    std::optional<ScpiTcpClient> client_;
};

TEST_F(TcpScpiTest, RepliesAreExactBytes)
{
    const std::string block1234 = TestBlockData(1234);
    // The explicit length 5 is needed because of the NUL: built from the literal alone, the string
    // would end after 'r'. The reply is expected as it stands, with no extra CR LF after the 0xFF.
    const std::string raw("r\0\r\n\xFF", 5);
    struct Case {
        const char* request;
        std::string reply;
    };
    // In a block reply the first digit says how many length digits follow: "#41234" is four digits
    // giving 1234 bytes, and "#10" is one digit giving 0, so only CR LF comes after it.
    const Case cases[] = {
        {"*OPC?\n", "1\r\n"},
        {"*OPC?\r\n", "1\r\n"},
        {"*IDN?\n", "TEST,SCOPE,0,1\r\n"},
        {"*idn?\r\n", "TEST,SCOPE,0,1\r\n"},
        {":ECHO? a b \n", "a b\r\n"},
        {"BLOCK? 1234\n", "#41234" + block1234 + "\r\n"},
        {"BLOCK? 0\n", "#10\r\n"},
        {"RAW?\n", raw},
        {"CHAN1:POS?\n", "CH1 1,1\r\n"},
        {"CHAN2:POS?\n", "CH2 2,2\r\n"},
        // No suffix means channel 1, though the CH2 page is tried first.
        {"CHAN:POS?\n", "CH1 1,1\r\n"},
        // The CH1 page has no SCALe row: SYSTEM's CHANnel# row answers.
        {"CHAN1:SCAL?\n", "SYSTEM 1,1\r\n"},
        {"CHANNEL2:SCALE?\n", "SYSTEM 2,2\r\n"},
        {"ECHO? 1\nECHO? 2\n", "1\r\n2\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(client_->Ask(c.request, c.reply.size()), c.reply) << c.request;
    // Each Ask names just the number of bytes expected, so a surplus after the last reply would
    // show only here.
    EXPECT_EQ(client_->ReadFor(100), "");
}

TEST_F(TcpScpiTest, TwoClientsAlternatingGetOnlyTheirOwnAnswers)
{
    ScpiTcpClient other(ScpiRigPort());
    ASSERT_TRUE(other.Connected());
    // Both requests go out before either answer is read, so they can be waiting together. Even
    // numbers are ours and odd ones theirs (n = 5 sends 10 and 11), so a reply that went to the
    // wrong client cannot match.
    for (int n = 0; n < 200; ++n) {
        const std::string mine = std::to_string(2 * n);
        const std::string theirs = std::to_string(2 * n + 1);
        ASSERT_TRUE(client_->Send("ECHO? " + mine + "\n"));
        ASSERT_TRUE(other.Send("ECHO? " + theirs + "\n"));
        ASSERT_EQ(client_->Read(mine.size() + 2), mine + "\r\n");
        ASSERT_EQ(other.Read(theirs.size() + 2), theirs + "\r\n");
    }
}

TEST_F(TcpScpiTest, SettersSentBackToBackAreAllApplied)
{
    {
        const std::lock_guard lock(PageLog().mutex);
        PageLog().setters.clear();
    }
    std::string burst;
    std::vector<std::string> expected;
    for (int n = 0; n < 10; ++n) {
        burst += "SET " + std::to_string(n) + "\n";
        expected.push_back(std::to_string(n));
    }
    ASSERT_TRUE(client_->Send(burst));
    // SET sends no answer, so the *OPC? on the same connection is what tells that all ten lines
    // were handled. It has to come before the log is locked, since the worker needs that mutex to
    // record them.
    Sync(*client_);
    const std::lock_guard lock(PageLog().mutex);
    EXPECT_EQ(PageLog().setters, expected);
}

TEST_F(TcpScpiTest, SetupBlockReachesTheLoaderByteForByte)
{
    const int on = 1;
    // Without Nagle's delay each small write leaves at once instead of being merged with the next,
    // which keeps the pieces of a split block apart.
    ASSERT_EQ(::setsockopt(client_->Fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)), 0);
    const std::string binary = TestBlockData(1000);
    const std::string large = TestBlockData(100000);
    struct Case {
        const char* name;
        std::vector<std::string> writes;
        std::string loaded;
    };
    // The splits fall inside the data, between '#' and the digit count, and inside a large block:
    // "#" then "6100000" announces 100000 bytes, which follow as 70000 and 30000.
    const Case cases[] = {
        {"one write", {"SYST:SET\r\n#15hello\n"}, "hello"},
        {"three writes", {"SYSTem:SETup\r\n", "#15he", "llo\n"}, "hello"},
        {"binary data", {"CONFIG\r\n#41000" + binary + "\r\n"}, binary},
        {"header split", {"CONFIG\r\n#", "6100000", large.substr(0, 70000), large.substr(70000)}, large},
    };
    ScpiTcpClient other(ScpiRigPort());
    ASSERT_TRUE(other.Connected());
    for (const Case& c : cases) {
        {
            const std::lock_guard lock(PageLog().mutex);
            PageLog().loadedBlocks.clear();
        }
        for (const std::string& write : c.writes) {
            ASSERT_TRUE(client_->Send(write));
            // Another client's line between the pieces must not come between them.
            ASSERT_EQ(other.Ask("ECHO? x\n", 3), "x\r\n");
        }
        Sync(*client_);
        const std::lock_guard lock(PageLog().mutex);
        ASSERT_EQ(PageLog().loadedBlocks.size(), 1u) << c.name;
        // Compared inside EXPECT_TRUE so that a mismatch does not print up to 100000 bytes.
        EXPECT_TRUE(PageLog().loadedBlocks[0] == c.loaded) << c.name;
    }
}

TEST_F(TcpScpiTest, QueryWithoutAnswerIsSilentAndTheNextLineIsAnsweredAtOnce)
{
    // Lines the connection would once have waited a second for each; now none waits at all.
    std::string silent;
    for (int n = 0; n < 20; ++n)
        silent += "SILENT?\nNOSUCH?\n";
    ASSERT_TRUE(client_->Send(silent + "ECHO? after\n"));
    // The forty silent lines would take about 40 seconds at a second each, far past the limit of
    // 3000 given here.
    EXPECT_EQ(client_->Read(7, 3000), "after\r\n");
    Sync(*client_);
}

TEST_F(TcpScpiTest, SlowReplyIsSentAndTheNextLinesFollowInOrder)
{
    ScpiTcpClient other(ScpiRigPort());
    ASSERT_TRUE(other.Connected());
    ASSERT_TRUE(client_->Send("LATE?\nECHO? next\n"));
    ASSERT_TRUE(other.Send("ECHO? theirs\n"));
    // Twelve bytes are "late" and "next", each with CR LF. Reading them in one go checks that the
    // later line did not overtake the slow one.
    EXPECT_EQ(client_->Read(12, 5000), "late\r\nnext\r\n");
    EXPECT_EQ(other.Read(8, 5000), "theirs\r\n");
    EXPECT_EQ(client_->ReadFor(200), "");
}

TEST_F(TcpScpiTest, LockOnSetsTheNetworkOwner)
{
    struct Case {
        const char* line;
        uint32_t owner;
    };
    // Only the exact spelling "SYSTem:LOCK ON" records an owner; the other two spellings must
    // leave it at 0.
    const Case cases[] = {
        {"system:lock on\n", 0},
        {"SYST:LOCK ON\n", 0},
        {"SYSTem:LOCK ON\n", kScpiLockOwnerNetwork},
    };
    for (const Case& c : cases) {
        ScpiRigEngine().SetLockOwner(0);
        ASSERT_TRUE(client_->Send(c.line));
        Sync(*client_);
        EXPECT_EQ(ScpiRigEngine().GetLockOwner(), c.owner) << c.line;
    }
    ScpiRigEngine().SetLockOwner(0);
}

TEST_F(TcpScpiTest, BadInputIsReportedAndTheConnectionStaysUsable)
{
    struct Case {
        std::string input;
        const char* console;
    };
    // The first line has 131072 characters, one over the limit. In the last case the first 9 is
    // the digit count and the nine after it give a length of 999999999.
    const Case cases[] = {
        {std::string(0x20000, 'A') + "\n", "line longer than 131071 bytes"},
        {"#0\n", "length digit count is not 1..9"},
        {"#A12\n", "length digit count is not 1..9"},
        {"#9999999999\n", "longer than 131072 bytes"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        ASSERT_TRUE(client_->Send(c.input));
        // The answer shows that the connection still works, and it also makes sure the bad input
        // was handled before the captured console text is taken.
        Sync(*client_);
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_NE(console.find(c.console), std::string::npos) << console;
    }
}

TEST_F(TcpScpiTest, ClientThatClosesLeavesTheOthersWorking)
{
    {
        // It goes while one reply is on its way and another is awaited.
        ScpiTcpClient leaving(ScpiRigPort());
        ASSERT_TRUE(leaving.Connected());
        ASSERT_TRUE(leaving.Send("BLOCK? 100000\nSILENT?\n"));
    }
    // Checks a connection that was open all along, then one made after the departure, then the
    // first again.
    Sync(*client_);
    ScpiTcpClient later(ScpiRigPort());
    ASSERT_TRUE(later.Connected());
    Sync(later);
    Sync(*client_);
}

}  // namespace
