// The VXI-11 service through the RPC library's own client over the generated XDR routines,
// against the real engine with the test tables. The programs are served without the
// machine's portmapper: the test's registrar only records where they listen.

#include "remote/vxi11_service.h"

#include <gtest/gtest.h>

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <string>

#include "core/util/never_destroyed.h"
#include "platform/clock.h"
#include "platform/rpc_registrar.h"
#include "remote/scpi_tcp_rig.h"
#include "remote/vxi11.h"
#include "remote/vxi11_instrument.h"
#include "support/wait_until.h"

namespace {

class LocalRegistrar final : public RpcRegistrar {
public:
    void Unset(rpcprog_t, rpcvers_t) override {}
    bool Register(SVCXPRT* transport, rpcprog_t program, rpcvers_t version, Dispatcher dispatcher,
                  int protocol) override
    {
        if (!svc_register(transport, program, version, dispatcher, 0))
            return false;
        if (protocol == IPPROTO_TCP)
            tcpPort = transport->xp_port;
        return true;
    }
    std::atomic<int> tcpPort{0};
};

// The service of this process, started on first use.
int ServicePort()
{
    static MonotonicClock clock;
    static NeverDestroyed<LocalRegistrar> registrar;
    static const bool started = [] {
        StartVxi11Service(ScpiRigEngine(), clock, *registrar);
        return WaitUntil([] { return registrar->tcpPort.load() != 0; }, 5000);
    }();
    return started ? registrar->tcpPort.load() : 0;
}

template <typename Routine>
xdrproc_t Xdr(Routine routine)
{
    return reinterpret_cast<xdrproc_t>(reinterpret_cast<void (*)()>(routine));
}

constexpr timeval kCallTimeout{5, 0};

class Vxi11Client {
public:
    explicit Vxi11Client(rpcprog_t program = DEVICE_CORE)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(ServicePort()));
        int socket = RPC_ANYSOCK;
        client_ = clnttcp_create(&address, program, 1, &socket, 0, 0);
    }
    ~Vxi11Client()
    {
        if (client_)
            clnt_destroy(client_);
    }
    Vxi11Client(const Vxi11Client&) = delete;
    Vxi11Client& operator=(const Vxi11Client&) = delete;

    bool Connected() const { return client_ != nullptr; }

    template <typename Arguments, typename Result>
    clnt_stat Call(rpcproc_t procedure, xdrproc_t encode, Arguments& arguments, xdrproc_t decode, Result& result)
    {
        return clnt_call(client_, procedure, encode, reinterpret_cast<caddr_t>(&arguments), decode,
                         reinterpret_cast<caddr_t>(&result), kCallTimeout);
    }

    Create_LinkResp CreateLink(const char* device)
    {
        Create_LinkParms parms{};
        parms.device = const_cast<char*>(device);
        Create_LinkResp response{};
        EXPECT_EQ(Call(create_link, Xdr(xdr_Create_LinkParms), parms, Xdr(xdr_Create_LinkResp), response), RPC_SUCCESS);
        return response;
    }

    Device_WriteResp Write(const std::string& data, bool end, Device_Link lid = kVxi11Link)
    {
        Device_WriteParms parms{};
        parms.lid = lid;
        parms.io_timeout = 1000;
        parms.flags = end ? vxi11_flag::kEnd : 0;
        parms.data = {static_cast<u_int>(data.size()), const_cast<char*>(data.data())};
        Device_WriteResp response{};
        EXPECT_EQ(Call(device_write, Xdr(xdr_Device_WriteParms), parms, Xdr(xdr_Device_WriteResp), response),
                  RPC_SUCCESS);
        return response;
    }

    struct ReadResult {
        Device_ErrorCode error;
        long reason;
        std::string data;
    };
    ReadResult Read(unsigned long ioTimeoutMs = 2000, Device_Link lid = kVxi11Link)
    {
        Device_ReadParms parms{};
        parms.lid = lid;
        parms.requestSize = 16;  // the whole reply comes whatever is asked
        parms.io_timeout = ioTimeoutMs;
        Device_ReadResp response{};
        EXPECT_EQ(Call(device_read, Xdr(xdr_Device_ReadParms), parms, Xdr(xdr_Device_ReadResp), response), RPC_SUCCESS);
        ReadResult result{response.error, response.reason, std::string(response.data.data_val, response.data.data_len)};
        clnt_freeres(client_, Xdr(xdr_Device_ReadResp), reinterpret_cast<caddr_t>(&response));
        return result;
    }

    Device_ErrorCode DestroyLink()
    {
        Device_Link lid = kVxi11Link;
        Device_Error response{};
        EXPECT_EQ(Call(destroy_link, Xdr(xdr_Device_Link), lid, Xdr(xdr_Device_Error), response), RPC_SUCCESS);
        return response.error;
    }

private:
    CLIENT* client_ = nullptr;
};

class Vxi11ServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(ServicePort(), 0) << "the service did not start";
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
    const Case cases[] = {
        {"inst0", {vxi11_error::kNone, 1, 633, 1024}},
        {"inst1", {vxi11_error::kInvalidAddress, 0x1F1F1F1F, 0, 0}},
        {"", {vxi11_error::kInvalidAddress, 0x1F1F1F1F, 0, 0}},
    };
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
    EXPECT_EQ(client_.Write("ECH", false).size, 3u);
    EXPECT_EQ(client_.Write("O? piece\n", false).size, 9u);
    const Vxi11Client::ReadResult read = client_.Read();
    EXPECT_EQ(read.error, vxi11_error::kNone);
    EXPECT_EQ(read.reason, kVxi11ReasonEnd);
    EXPECT_EQ(read.data, "piece\r\n");
}

TEST_F(Vxi11ServiceTest, EndFlagWithoutLineFeedEndsTheLine)
{
    const Device_WriteResp write = client_.Write("*IDN?", true);
    EXPECT_EQ(write.error, vxi11_error::kNone);
    EXPECT_EQ(write.size, 5u);
    EXPECT_EQ(client_.Read().data, "TEST,SCOPE,0,1\r\n");
}

TEST_F(Vxi11ServiceTest, OverflowDropsTheUnfinishedLine)
{
    EXPECT_EQ(client_.Write(std::string(100000, 'a'), false).error, vxi11_error::kNone);
    const Device_WriteResp overflow = client_.Write(std::string(40000, 'a'), false);
    EXPECT_EQ(overflow.error, vxi11_error::kSyntax);
    EXPECT_EQ(overflow.size, 40000u);
    client_.Write("ECHO? after\n", false);
    EXPECT_EQ(client_.Read().data, "after\r\n");
}

TEST_F(Vxi11ServiceTest, WrongLinkIsRefusedAndChangesNothing)
{
    EXPECT_EQ(client_.Write("ECHO? lost\n", false, 2).error, vxi11_error::kInvalidLink);
    EXPECT_EQ(client_.Read(2000, 2).error, vxi11_error::kInvalidLink);
    const auto start = std::chrono::steady_clock::now();
    const Vxi11Client::ReadResult read = client_.Read(300);
    EXPECT_EQ(read.error, vxi11_error::kIoTimeout);
    EXPECT_EQ(read.data, "");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
}

TEST_F(Vxi11ServiceTest, DestroyLinkDropsAHalfWrittenLine)
{
    client_.Write("ECHO? half", false);
    EXPECT_EQ(client_.DestroyLink(), vxi11_error::kNone);
    ASSERT_EQ(client_.CreateLink("inst0").error, vxi11_error::kNone);
    client_.Write("ECHO? whole\n", false);
    EXPECT_EQ(client_.Read().data, "whole\r\n");
}

TEST_F(Vxi11ServiceTest, ClientsOnTwoConnectionsGetOnlyTheirOwnAnswers)
{
    Vxi11Client other;
    ASSERT_TRUE(other.Connected());
    ASSERT_EQ(other.CreateLink("inst0").error, vxi11_error::kNone);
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
        Device_Error response{-1};
        EXPECT_EQ(client_.Call(procedure, Xdr(xdr_Device_GenericParms), generic, Xdr(xdr_Device_Error), response),
                  RPC_SUCCESS);
        EXPECT_EQ(response.error, vxi11_error::kNone) << procedure;
    }
    Device_LockParms lock{kVxi11Link, 0, 0};
    Device_Error locked{-1};
    EXPECT_EQ(client_.Call(device_lock, Xdr(xdr_Device_LockParms), lock, Xdr(xdr_Device_Error), locked), RPC_SUCCESS);
    EXPECT_EQ(locked.error, vxi11_error::kNone);

    Device_Error unknown{};
    EXPECT_EQ(client_.Call(27, Xdr(xdr_Device_GenericParms), generic, Xdr(xdr_Device_Error), unknown), RPC_PROCUNAVAIL);
    Vxi11Client async(DEVICE_ASYNC);
    Device_Link lid = kVxi11Link;
    Device_Error aborted{-1};
    EXPECT_EQ(async.Call(device_abort, Xdr(xdr_Device_Link), lid, Xdr(xdr_Device_Error), aborted), RPC_SUCCESS);
    EXPECT_EQ(aborted.error, vxi11_error::kNone);
}

}  // namespace
