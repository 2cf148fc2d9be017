// scopeapp's USBTMC transport through the simulated board's host stand-in: the test is the
// USB host and speaks the bulk headers itself over the stand-in's packet socket.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "e2e/scopeapp_fixture.h"
#include "e2e/shared_scopeapp_test.h"
#include "e2e/transport_identity.h"
#include "platform/le_bytes.h"
#include "platform/unix_socket.h"
#include "support/wait_until.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// The host end of the cable.
class UsbHost {
public:
    // Failure does not throw: with a bad address or a refused connection fd_ stays closed, and
    // Attached tells the caller.
    explicit UsbHost(const std::filesystem::path& device)
    {
        sockaddr_un address;
        if (!MakeUnixAddress(device, address))
            return;
        // A SOCK_SEQPACKET socket keeps packet borders, so one send is one USB packet and one recv
        // returns exactly one.
        fd_.Reset(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
        if (::connect(fd_.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            fd_.Reset();
    }
    bool Attached() const { return fd_.IsOpen(); }
    // MSG_NOSIGNAL makes a peer that has gone show up as a failed send; otherwise SIGPIPE could
    // end the test program.
    bool Send(const Bytes& packet) { return ::send(fd_.Get(), packet.data(), packet.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(packet.size()); }
    // The next packet within the time; nothing when none came.
    std::optional<Bytes> Receive(int timeoutMs)
    {
        pollfd ready{fd_.Get(), POLLIN, 0};
        // poll gives 0 when the time runs out and -1 on an error; both count as no packet.
        if (::poll(&ready, 1, timeoutMs) != 1)
            return std::nullopt;
        // This is the longest packet that can be taken whole, because a packet socket drops
        // whatever does not fit the buffer.
        Bytes packet(4096);
        const ssize_t got = ::recv(fd_.Get(), packet.data(), packet.size(), 0);
        if (got < 0)
            return std::nullopt;
        packet.resize(static_cast<size_t>(got));
        return packet;
    }
    // Lets a test pull the cable itself and watch the effect; otherwise TearDown does it.
    void Leave() { fd_.Reset(); }

private:
    UniqueFd fd_;
};

// DEV_DEP_MSG_OUT with EOM, its data padded to whole words.
Bytes OutMessage(uint8_t tag, const std::string& data)
{
    // Adding 3 and clearing the two low bits rounds up to a multiple of four. "SYSTem:LOCK ON\n"
    // has 15 bytes, so 12 + 15 = 27 becomes 28, with one zero byte as padding.
    Bytes message((12 + data.size() + 3) & ~size_t{3}, 0);
    message[0] = 1;
    message[1] = tag;
    // The header repeats the tag inverted. The cast is needed because ~ works on int: tag 5 must
    // give 0xFA.
    message[2] = static_cast<uint8_t>(~tag);
    // The length counts the data alone, without header or padding, so the receiver can tell where
    // the padding starts.
    StoreLe<uint32_t>(message, 4, static_cast<uint32_t>(data.size()));
    message[8] = 1;
    std::copy(data.begin(), data.end(), message.begin() + 12);
    return message;
}

class UsbtmcE2eTest : public SharedScopeAppTest<UsbtmcE2eTest> {
public:
    static void Prepare(ScopeAppInstance& scope) { WriteTransportIdentity(scope); }

protected:
    void SetUp() override
    {
        // The base class goes first, as the device path below needs scope_.
        SharedScopeAppTest::SetUp();
        host_.emplace(scope_->Root() / "dev" / "usbtmc0");
        ASSERT_TRUE(host_->Attached());
    }
    void TearDown() override
    {
        // Closing the socket has to come before the wait, which would otherwise run its full five
        // seconds with the host still attached.
        host_.reset();
        // The transport takes the next host only after it has seen this one go.
        WaitUntil([] { return scope_->Simctl({"usbtmc"}).out.find("host none") != std::string::npos; }, 5000);
    }

    std::optional<UsbHost> host_;
};

TEST_F(UsbtmcE2eTest, IdentityComesBackInOneAnswer)
{
    // Tag 5 with six bytes of data, "*IDN?\n"; 12 + 6 = 18 is padded to 20.
    ASSERT_TRUE(host_->Send({0x01, 0x05, 0xFA, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, '*', 'I', 'D', 'N',
                             '?', '\n', 0x00, 0x00}));
    // The answer has to be asked for separately: tag 6 allows up to 0x03E8 = 1000 bytes.
    ASSERT_TRUE(host_->Send({0x02, 0x06, 0xF9, 0x00, 0xE8, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    // The transport starts after the start delay and the modules' settling second.
    const std::optional<Bytes> header = host_->Receive(10000);
    ASSERT_TRUE(header && header->size() == 12);
    const Bytes expectedHeader = {0x02, 0x06, 0xF9, 0x00, 0x01, 0x00, 0x00, 0x00};
    // Bytes 4 to 7 hold the answer's length, which depends on the identity, so the header is
    // compared on either side of them and the length is read below.
    EXPECT_EQ(Bytes(header->begin(), header->begin() + 4), Bytes(expectedHeader.begin(), expectedHeader.begin() + 4));
    EXPECT_EQ(Bytes(header->begin() + 8, header->end()), (Bytes{0x01, 0x00, 0x00, 0x00}));
    const uint32_t length = LoadLe<uint32_t>(*header, 4);
    std::string data;
    // The data follows the header in packets of its own and may come in pieces, so they are joined
    // until the announced length is reached.
    while (data.size() < length) {
        const std::optional<Bytes> piece = host_->Receive(2000);
        ASSERT_TRUE(piece);
        data.append(piece->begin(), piece->end());
    }
    EXPECT_EQ(data, std::string(kTransportIdentity) + "\r\n");

    // Each module command must be in the log; their order is not checked.
    const std::string commands = ReadWholeFile(scope_->Root() / "sim" / "commands.log");
    for (const char* line : {"rmmod usbtmc.ko", "rmmod f_usbtmc.ko", "insmod f_usbtmc.ko", "insmod usbtmc.ko USB_SN=SN0001234"})
        EXPECT_NE(commands.find(line), std::string::npos) << line << "\n" << commands;
}

TEST_F(UsbtmcE2eTest, RequestAloneGetsTheEmptyLineAfterASecond)
{
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(host_->Send({0x02, 0x07, 0xF8, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    const std::optional<Bytes> answer = host_->Receive(10000);
    ASSERT_TRUE(answer);
    // The answer is a complete message holding only CR LF: length 2, end mark set, then two bytes
    // of padding to reach 16.
    EXPECT_EQ(*answer, (Bytes{0x02, 0x07, 0xF8, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0D, 0x0A, 0x00, 0x00}));
    // The clock was read before the request went out, and 900 ms leaves a little room below the
    // full second.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);
}

TEST_F(UsbtmcE2eTest, LockTakenOverUsbLastsUntilTheHostGoes)
{
    ASSERT_TRUE(host_->Send(OutMessage(1, "SYSTem:LOCK ON\n")));
    // Send returns before the command has run, so the lock is polled over the other connection.
    // The 3 is the length of "1\r\n".
    ASSERT_TRUE(WaitUntil([] { return client_->Ask("SYSTem:LOCK?\n", 3) == "1\r\n"; }, 10000));
    // The 3 s job leaves a lock of a host that is still there.
    std::this_thread::sleep_for(4s);
    EXPECT_EQ(client_->Ask("SYSTem:LOCK?\n", 3), "1\r\n");
    host_->Leave();
    // One second is shorter than the 3 s job's period, so the release has to follow the host's
    // leaving promptly.
    EXPECT_TRUE(WaitUntil([] { return client_->Ask("SYSTem:LOCK?\n", 3) == "0\r\n"; }, 1000));
}

// This test stops and restarts scopeapp, so it uses an instance of its own instead of the shared
// one.
TEST(UsbtmcSerialE2eTest, SerialThatCouldRunACommandIsReplacedByZeros)
{
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    WriteTransportIdentity(scope);
    ASSERT_TRUE(scope.Start()) << scope.Stderr();
    ScpiTcpClient client = scope.ConnectScpi();
    ASSERT_TRUE(client.Send("FACTory:MIS:SN \"A;reboot\"\n"));
    // The answer to *OPC? shows that the serial number before it has been handled, so stopping now
    // does not lose it.
    ASSERT_EQ(client.Ask("*OPC?\n", 3), "1\r\n");
    ASSERT_EQ(scope.Stop(), 0);
    // The serial is handed to the module when scopeapp starts, so the new one is seen only after
    // this second start.
    ASSERT_TRUE(scope.Start()) << scope.Stderr();
    const std::filesystem::path log = scope.Root() / "sim" / "commands.log";
    ASSERT_TRUE(WaitUntil(
        [&log] { return ReadWholeFile(log).find("USB_SN=0000000000000") != std::string::npos; }, 10000))
        << ReadWholeFile(log);
    EXPECT_EQ(ReadWholeFile(log).find("reboot"), std::string::npos) << ReadWholeFile(log);
}

}  // namespace
