// The USBTMC transport's bulk messages against a fake device and the real engine with the
// test tables; the transport's own sleeps run on a manual clock.

#include "remote/usbtmc_transport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "core/panel/front_panel.h"
#include "framework/scpi/scpi.h"
#include "platform/clock.h"
#include "platform/le_bytes.h"
#include "platform/usbtmc_device.h"
#include "remote/scpi_tcp_rig.h"
#include "remote/fake_usbtmc.h"
#include "remote/scpi_test_pages.h"
#include "remote/usb_device_state.h"
#include "support/recording_command_runner.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace {

using Bytes = std::vector<uint8_t>;
using State = UsbtmcTransport::State;

// Builds the 12-byte header: message id, tag, the tag's complement, a zero byte, the size as
// little-endian in bytes 4 to 7, and the attributes in byte 8. Tag 7, for example, is followed by
// 0xF8.
Bytes Header(uint8_t msgId, uint8_t tag, uint32_t transferSize, uint8_t attributes)
{
    Bytes header(12, 0);
    header[0] = msgId;
    header[1] = tag;
    header[2] = static_cast<uint8_t>(~tag);
    StoreLe<uint32_t>(header, 4, transferSize);
    header[8] = attributes;
    return header;
}

// DEV_DEP_MSG_OUT with EOM, its data padded to whole words.
Bytes OutMessage(uint8_t tag, const std::string& data)
{
    const Bytes header = Header(1, tag, static_cast<uint32_t>(data.size()), 1);
    // Rounds the total up to a multiple of four: "*IDN?" gives 12 + 5 = 17, so the message has 20
    // bytes, the last three zero. The size in the header stays 5, without the padding.
    Bytes message((header.size() + data.size() + 3) & ~size_t{3}, 0);
    std::copy(header.begin(), header.end(), message.begin());
    std::copy(data.begin(), data.end(), message.begin() + static_cast<ptrdiff_t>(header.size()));
    return message;
}

// The 1000 is the transfer size the host asks for. It does not cap the answer in these tests: a
// block of 1016 bytes is expected back whole, as 1024 bytes.
Bytes Request(uint8_t tag) { return Header(2, tag, 1000, 0); }

std::string Text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// The data of every answer the host received, each checked against its header.
std::vector<std::string> Answers(const std::vector<Bytes>& writes)
{
    std::vector<std::string> answers;
    for (size_t i = 0; i < writes.size();) {
        const Bytes& header = writes[i++];
        EXPECT_GE(header.size(), 12u);
        // EXPECT_GE does not stop the function, so this return keeps the field reads below within
        // the header.
        if (header.size() < 12)
            return answers;
        EXPECT_EQ(header[0], 2);
        EXPECT_EQ(header[2], static_cast<uint8_t>(~header[1]));
        EXPECT_EQ(header[8], 1);
        const uint32_t length = LoadLe<uint32_t>(header, 4);
        // A 16-byte write carries header and data together, padded to a word, as with the two-byte
        // CR LF answer. Otherwise the header stands alone and its data comes in the writes after
        // it.
        if (header.size() == 16) {
            answers.push_back(Text(Bytes(header.begin() + 12, header.begin() + 12 + length)));
            continue;
        }
        std::string data;
        while (data.size() < length && i < writes.size())
            data += Text(writes[i++]);
        // Data that fills its last chunk completely must be followed by an empty write, which is
        // consumed here so that the next round starts at a header.
        if (length % kScpiReplyChunkBytes == 0) {
            EXPECT_TRUE(i < writes.size() && writes[i].empty()) << "no zero-length write after " << length;
            ++i;
        }
        answers.push_back(data);
    }
    return answers;
}

// Gives the front panel a path that does not exist, so that no real port is involved.
std::string NoPort(std::string_view) { return "/nonexistent/panel-port"; }

class UsbtmcTransportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The serial file and the lock owner are set before Begin. The engine is shared by the
        // whole process, so an owner left by an earlier test would otherwise still be there.
        std::ofstream(dir_.Path() / "SN.txt") << "[SERIAL] SN0001234\n";
        ScpiRigEngine().SetLockOwner(kScpiLockOwnerNone);
        transport_.Begin();
    }

    // Runs the loop until the host has said all it had to say and every request is answered.
    void Serve()
    {
        // Both conditions are needed: with packets left there is more to read, and in a state
        // other than Read an answer or reopen is still under way. It must not step further, since
        // a step on an empty queue counts as the host leaving.
        while (!device_.packets.empty() || transport_.CurrentState() != State::Read)
            transport_.Step();
    }

    ManualClock clock_;
    FakeUsbtmc device_;
    RecordingCommandRunner runner_;
    FrontPanel panel_{clock_, NoPort};
    std::atomic<uint32_t> deviceState_{usb_device_state::kNotStarted};
    TempDir dir_;
    // Declared last because it is built from the members above, which must exist before it and
    // outlive it.
    UsbtmcTransport transport_{{ScpiRigEngine(), device_, runner_, clock_, panel_, deviceState_, dir_.Path() / "SN.txt"}};
};

TEST_F(UsbtmcTransportTest, OutMessagesArePostedAsTheHostMeantThem)
{
    // Only the id byte is replaced, so the tag, its complement and the size are still valid and
    // the id alone is what gets refused.
    Bytes unknownMsgId = OutMessage(3, "ECHO? lost\n");
    unknownMsgId[0] = 7;
    struct Case {
        const char* name;
        std::vector<Bytes> messages;
        std::vector<std::string> answers;
    };
    const Case cases[] = {
        {"52 bytes with EOM and no LF", {OutMessage(1, "ECHO? " + std::string(46, 'x'))}, {std::string(46, 'x') + "\r\n"}},
        {"*IDN? without LF, three alignment bytes", {OutMessage(2, "*IDN?")}, {"TEST,SCOPE,0,1\r\n"}},
        {"a NUL ends the text", {OutMessage(3, std::string("ECHO? ab\0cd", 11))}, {"ab\r\n"}},
        {"two lines in one message", {OutMessage(4, "ECHO? 1\nECHO? 2\n")}, {"1\r\n", "2\r\n"}},
        // Only 65,536 bytes are kept, of which the engine reads the first parameter characters;
        // the rest of the message is read and dropped, so the next one is read from its header.
        {"100,000 data bytes", {OutMessage(5, "ECHO? " + std::string(99994, 'y')), OutMessage(6, "ECHO? z\n")},
         {std::string(kScpiParameterChars, 'y') + "\r\n", "z\r\n"}},
        {"unknown MsgID reopens, the host stays", {unknownMsgId, OutMessage(7, "ECHO? after\n")}, {"after\r\n"}},
    };
    for (const Case& c : cases) {
        device_.writes.clear();
        for (const Bytes& message : c.messages)
            device_.Send(message);
        // The host has to ask for each answer, so there is one request per expected answer, queued
        // behind the messages.
        for (uint8_t tag = 100; tag < 100 + c.answers.size(); ++tag)
            device_.Send(Request(tag));
        Serve();
        EXPECT_EQ(Answers(device_.writes), c.answers) << c.name;
    }
    // One open comes from Begin in SetUp and one from the unknown id; the oversized message must
    // add none.
    EXPECT_EQ(device_.opens, 2) << "only the unknown MsgID reopens";
}

TEST_F(UsbtmcTransportTest, ReplyPiecesEndWithAZeroLengthWriteOnAWholePacket)
{
    // A block reply is '#', the digit count, the length digits, the data and CR LF.
    struct Case {
        size_t blockBytes;
        std::string lengthDigits;
        std::vector<size_t> writes;
    };
    // The first write is the 12-byte header. For 504 bytes the reply is 2 + 3 + 504 + 2 = 511, a
    // short last write that needs no terminator. For 505 it is 512, so an empty write follows, and
    // for 1016 it is 1024, two full writes and the empty one.
    const Case cases[] = {
        {0, "10", {12, 5}},
        {504, "3504", {12, 511}},
        {505, "3505", {12, 512, 0}},
        {1016, "41016", {12, 512, 512, 0}},
    };
    for (const Case& c : cases) {
        device_.writes.clear();
        device_.Send(OutMessage(9, "BLOCK? " + std::to_string(c.blockBytes) + "\n"));
        device_.Send(Request(10));
        Serve();
        std::vector<size_t> sizes;
        for (const Bytes& write : device_.writes)
            sizes.push_back(write.size());
        EXPECT_EQ(sizes, c.writes) << c.blockBytes;
        const std::string reply = "#" + c.lengthDigits + TestBlockData(c.blockBytes) + "\r\n";
        EXPECT_EQ(Answers(device_.writes), std::vector<std::string>{reply}) << c.blockBytes;
    }
}

TEST_F(UsbtmcTransportTest, RequestWithNothingAskedGetsTheEmptyLineAfterASecond)
{
    // A request with tag 7 and a transfer size of 16, sent without any query before it.
    device_.Send({0x02, 0x07, 0xF8, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    const int64_t start = clock_.NowMs();
    Serve();
    // The answer repeats the tag and its complement, gives length 2 and attribute 1, and carries
    // CR LF with two bytes of padding.
    const Bytes expected = {0x02, 0x07, 0xF8, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0D, 0x0A, 0x00, 0x00};
    EXPECT_EQ(device_.writes, std::vector<Bytes>{expected});
    // The manual clock makes an exact comparison possible: it advances by the transport's own
    // waiting and not by real time.
    EXPECT_EQ(clock_.NowMs() - start, kUsbtmcAnswerWaitMs);
}

TEST_F(UsbtmcTransportTest, SeventeenthPendingQueryAbandonsTheOldest)
{
    std::string lines;
    // Seventeen queries, 0 to 16, go in one message, so all are pending before the first request
    // is read. The answer to 0 is dropped, and the sixteen requests get 1 to 16.
    for (int n = 0; n <= 16; ++n)
        lines += "ECHO? " + std::to_string(n) + "\n";
    device_.Send(OutMessage(1, lines));
    std::vector<std::string> expected;
    for (int n = 1; n <= 16; ++n) {
        device_.Send(Request(static_cast<uint8_t>(n)));
        expected.push_back(std::to_string(n) + "\r\n");
    }
    Serve();
    EXPECT_EQ(Answers(device_.writes), expected);
}

TEST_F(UsbtmcTransportTest, FailedAnswerHeaderReloadsTheModulesAndReopens)
{
    // Drops the commands recorded while SetUp ran Begin, so only those of the recovery are
    // compared.
    runner_.Clear();
    device_.failWriteAt = 0;
    device_.Send(OutMessage(1, "*IDN?\n"));
    device_.Send(Request(2));
    Serve();
    // Unloading runs in the reverse order of loading, and the serial is passed again on the
    // reload.
    EXPECT_EQ(runner_.Commands(), (std::vector<std::string>{"rmmod usbtmc.ko", "rmmod f_usbtmc.ko", "insmod f_usbtmc.ko",
                                                            "insmod usbtmc.ko USB_SN=SN0001234"}));
    EXPECT_EQ(device_.opens, 2);
    // The answer whose header failed is not sent again after the reopen.
    EXPECT_TRUE(device_.writes.empty());
}

TEST_F(UsbtmcTransportTest, SetupAnnouncementAndBlockInTwoMessagesReachTheLoader)
{
    {
        const std::lock_guard lock(PageLog().mutex);
        PageLog().loadedBlocks.clear();
    }
    device_.Send(OutMessage(1, "SYSTem:SETup\r\n"));
    device_.Send(OutMessage(2, "#15hello\n"));
    Serve();
    // The setup block has no answer to wait for, and the worker may still be handling it when
    // Serve returns. So the log is polled, and the mutex is taken anew for each look.
    EXPECT_TRUE(WaitUntil(
        [] {
            const std::lock_guard lock(PageLog().mutex);
            return PageLog().loadedBlocks == std::vector<std::string>{"hello"};
        },
        5000));
}

TEST_F(UsbtmcTransportTest, StateWordTellsOpenedFromReading)
{
    EXPECT_EQ(deviceState_.load(), usb_device_state::kOpened);
    // A line the engine knows no row for: no job outlives the test.
    device_.Send(OutMessage(1, "NOSUCH\n"));
    Serve();
    EXPECT_EQ(deviceState_.load(), usb_device_state::kReading);
    // The host goes: the reopen marks the device opened again.
    transport_.Step();
    // The step before this one finds the queue empty and turns to Reopen; this one carries the
    // reopen out. The failing open below takes the same two steps.
    transport_.Step();
    EXPECT_EQ(deviceState_.load(), usb_device_state::kOpened);
    device_.openFails = true;
    transport_.Step();
    transport_.Step();
    EXPECT_EQ(deviceState_.load(), usb_device_state::kOpenFailed);
}

TEST_F(UsbtmcTransportTest, HostThatLeavesHandsItsPanelLockBack)
{
    device_.Send(OutMessage(1, "SYSTem:LOCK ON\n"));
    Serve();
    EXPECT_EQ(ScpiRigEngine().GetLockOwner(), kScpiLockOwnerUsb);
    // Locks the panel directly, so that the check after the reopen has a lock to see released.
    panel_.LockAllKeys();
    transport_.Step();  // the host has gone
    // Noticing the departure only changes the state; the release of lock and owner is checked
    // after the next step, the reopen.
    EXPECT_EQ(transport_.CurrentState(), State::Reopen);
    transport_.Step();
    EXPECT_FALSE(panel_.IsPanelLocked());
    EXPECT_EQ(ScpiRigEngine().GetLockOwner(), kScpiLockOwnerNone);
}

TEST_F(UsbtmcTransportTest, LowerCaseLockWordsRecordNoOwner)
{
    device_.Send(OutMessage(1, "system:lock on\n"));
    Serve();
    // The owner is still the one SetUp put there, so the lower-case line changed nothing.
    EXPECT_EQ(ScpiRigEngine().GetLockOwner(), kScpiLockOwnerNone);
}

}  // namespace
