// The VXI-11 service through the RPC library's own client over the generated XDR routines,
// against the real engine with the test tables.

#include "remote/vxi11_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "remote/vxi11_rig.h"

namespace {

// Each test starts with its own connected client and an open link to inst0. The ASSERTs matter: a
// fatal failure in SetUp keeps the test body from running against a service that is not there.
class Vxi11ServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(Vxi11ServicePort(), 0) << "the service did not start";
        ASSERT_TRUE(client_.Connected());
        ASSERT_EQ(client_.CreateLink("inst0").error, vxi11_error::kNone);
    }
    Vxi11Client client_;
};

TEST_F(Vxi11ServiceTest, CreateLinkKnowsOnlyInst0)
{
    struct Case {
        const char* device;
        Create_LinkResp expected;
    };
    // A refused device still gets a full response, with lid 0x1F1F1F1F instead of 0 and both the
    // port and the size at 0.
    const Case cases[] = {
        {"inst0", {vxi11_error::kNone, 1, 633, 1024}},
        {"inst1", {vxi11_error::kInvalidAddress, 0x1F1F1F1F, 0, 0}},
        {"", {vxi11_error::kInvalidAddress, 0x1F1F1F1F, 0, 0}},
    };
    // SetUp has already created a link on this connection, so the first row is a second create for
    // inst0 and must again give lid 1.
    for (const Case& c : cases) {
        const Create_LinkResp response = client_.CreateLink(c.device);
        EXPECT_EQ(response.error, c.expected.error) << c.device;
        EXPECT_EQ(response.lid, c.expected.lid) << c.device;
        EXPECT_EQ(response.abortPort, c.expected.abortPort) << c.device;
        EXPECT_EQ(response.maxRecvSize, c.expected.maxRecvSize) << c.device;
    }
}

TEST_F(Vxi11ServiceTest, LineWrittenInPiecesIsPostedOnceAndReadWhole)
{
    // Three bytes with neither line feed nor end flag stay pending. The next write brings nine
    // more, and its size counts those nine, not the twelve joined so far.
    EXPECT_EQ(client_.Write("ECH", false).size, 3u);
    EXPECT_EQ(client_.Write("O? piece\n", false).size, 9u);
    const Vxi11Client::ReadResult read = client_.Read();
    EXPECT_EQ(read.error, vxi11_error::kNone);
    EXPECT_EQ(read.reason, kVxi11ReasonEnd);
    EXPECT_EQ(read.data, "piece\r\n");
}

TEST_F(Vxi11ServiceTest, EndFlagWithoutLineFeedEndsTheLine)
{
    // The end flag closes the line in place of a line feed and adds nothing to the size, which
    // stays 5.
    const Device_WriteResp write = client_.Write("*IDN?", true);
    EXPECT_EQ(write.error, vxi11_error::kNone);
    EXPECT_EQ(write.size, 5u);
    EXPECT_EQ(client_.Read().data, "TEST,SCOPE,0,1\r\n");
}

TEST_F(Vxi11ServiceTest, OverflowDropsTheUnfinishedLine)
{
    // 100000 pending bytes are accepted, and 40000 more would make 140000, which is refused. The
    // refused write still reports its full 40000 bytes as size.
    EXPECT_EQ(client_.Write(std::string(100000, 'a'), false).error, vxi11_error::kNone);
    const Device_WriteResp overflow = client_.Write(std::string(40000, 'a'), false);
    EXPECT_EQ(overflow.error, vxi11_error::kSyntax);
    EXPECT_EQ(overflow.size, 40000u);
    // Had the pending bytes survived, this command would be joined to the end of them and the
    // reply would not be a plain "after".
    client_.Write("ECHO? after\n", false);
    EXPECT_EQ(client_.Read().data, "after\r\n");
}

TEST_F(Vxi11ServiceTest, WrongLinkIsRefusedAndChangesNothing)
{
    EXPECT_EQ(client_.Write("ECHO? lost\n", false, 2).error, vxi11_error::kInvalidLink);
    EXPECT_EQ(client_.Read(2000, 2).error, vxi11_error::kInvalidLink);
    const auto start = std::chrono::steady_clock::now();
    // The valid link has nothing to read, which shows that the write on link 2 was not posted. The
    // 250 ms floor under a 300 ms timeout shows that the read waited, with 50 ms of slack.
    const Vxi11Client::ReadResult read = client_.Read(300);
    EXPECT_EQ(read.error, vxi11_error::kIoTimeout);
    EXPECT_EQ(read.data, "");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
}

TEST_F(Vxi11ServiceTest, DestroyLinkDropsAHalfWrittenLine)
{
    client_.Write("ECHO? half", false);
    EXPECT_EQ(client_.DestroyLink(), vxi11_error::kNone);
    // The connection is the same but the link is new. A leftover "ECHO? half" would run into the
    // next write and spoil the reply.
    ASSERT_EQ(client_.CreateLink("inst0").error, vxi11_error::kNone);
    client_.Write("ECHO? whole\n", false);
    EXPECT_EQ(client_.Read().data, "whole\r\n");
}

TEST_F(Vxi11ServiceTest, ClientsOnTwoConnectionsGetOnlyTheirOwnAnswers)
{
    Vxi11Client other;
    ASSERT_TRUE(other.Connected());
    ASSERT_EQ(other.CreateLink("inst0").error, vxi11_error::kNone);
    // Both commands are written before either reply is read, and the replies are read in the
    // opposite order, so a shared reply queue would show up. The number in the text exposes a
    // stale reply from an earlier round.
    for (int n = 0; n < 20; ++n) {
        client_.Write("ECHO? mine" + std::to_string(n) + "\n", false);
        other.Write("ECHO? theirs" + std::to_string(n) + "\n", false);
        EXPECT_EQ(other.Read().data, "theirs" + std::to_string(n) + "\r\n");
        EXPECT_EQ(client_.Read().data, "mine" + std::to_string(n) + "\r\n");
    }
}

TEST_F(Vxi11ServiceTest, ProceduresThatDoNothingAnswerSuccessAndUnlistedOnesAreUnknown)
{
    Device_GenericParms generic{kVxi11Link, 0, 0, 0};
    for (const rpcproc_t procedure : {device_trigger, device_clear, device_remote, device_local}) {
        // Starts at -1 so that kNone has to come from the decoded reply.
        Device_Error response{-1};
        EXPECT_EQ(client_.Call(procedure, Xdr(xdr_Device_GenericParms), generic, Xdr(xdr_Device_Error), response),
                  RPC_SUCCESS);
        EXPECT_EQ(response.error, vxi11_error::kNone) << procedure;
    }
    Device_LockParms lock{kVxi11Link, 0, 0};
    Device_Error locked{-1};
    EXPECT_EQ(client_.Call(device_lock, Xdr(xdr_Device_LockParms), lock, Xdr(xdr_Device_Error), locked), RPC_SUCCESS);
    EXPECT_EQ(locked.error, vxi11_error::kNone);

    // An unlisted procedure fails in the RPC layer itself, so the status is checked and the
    // response is not.
    Device_Error unknown{};
    EXPECT_EQ(client_.Call(27, Xdr(xdr_Device_GenericParms), generic, Xdr(xdr_Device_Error), unknown), RPC_PROCUNAVAIL);
    // device_abort belongs to the DEVICE_ASYNC program and needs a client of its own. That client
    // creates no link and passes the link id directly.
    Vxi11Client async(DEVICE_ASYNC);
    Device_Link lid = kVxi11Link;
    Device_Error aborted{-1};
    EXPECT_EQ(async.Call(device_abort, Xdr(xdr_Device_Link), lid, Xdr(xdr_Device_Error), aborted), RPC_SUCCESS);
    EXPECT_EQ(aborted.error, vxi11_error::kNone);
}

}  // namespace
