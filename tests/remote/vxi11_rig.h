/*
 * Starts one VXI-11 service per process and gives tests and benchmarks a client for it over
 * loopback TCP. The first client to be constructed asks for the port, which starts the service and
 * waits until the registrar has noted where it listens; later clients reuse that port. After
 * connecting, a caller checks Connected, creates a link, and then writes queries and reads replies
 * as blocking RPC calls. All clients share the one engine behind the service, so its state carries
 * over between them.
 */
#pragma once
// The VXI-11 service of this test process on the real engine with the test tables, served
// without the machine's portmapper (the registrar only records where it listens), and a
// client that speaks to it through the RPC library over the generated XDR routines.

#include <gtest/gtest.h>

#include <netinet/in.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/util/never_destroyed.h"
#include "platform/clock.h"
#include "platform/rpc_registrar.h"
#include "remote/scpi_tcp_rig.h"
#include "remote/vxi11.h"
#include "remote/vxi11_instrument.h"
#include "remote/vxi11_service.h"
#include "support/wait_until.h"

// Takes the place of portmapper registration: the dispatcher is entered in this process only, and
// the port is kept for clients to connect to directly.
class LocalRegistrar final : public RpcRegistrar {
public:
    // Nothing was announced outside the process, so there is nothing to withdraw.
    void Unset(rpcprog_t, rpcvers_t) override {}
    bool Register(SVCXPRT* transport, rpcprog_t program, rpcvers_t version, Dispatcher dispatcher,
                  int protocol) override
    {
        // Protocol 0 tells svc_register not to contact the portmapper.
        if (!svc_register(transport, program, version, dispatcher, 0))
            return false;
        // Stored only after the registration succeeded, so a port other than 0 means that the
        // dispatcher is in place. Transports of other protocols are served but not recorded.
        if (protocol == IPPROTO_TCP)
            tcpPort = transport->xp_port;
        return true;
    }
    // Atomic because Vxi11ServicePort polls it while the service is starting; 0 means not yet
    // registered.
    std::atomic<int> tcpPort{0};
};

// The service of this process, started on first use.
inline int Vxi11ServicePort()
{
    static MonotonicClock clock;
    static NeverDestroyed<LocalRegistrar> registrar;
    // A static initialiser runs once even with several threads calling, so the service is started
    // a single time. If no port appears within 5000 ms, the failure is remembered and later calls
    // return 0 without waiting again.
    static const bool started = [] {
        StartVxi11Service(ScpiRigEngine(), clock, *registrar);
        return WaitUntil([] { return registrar->tcpPort.load() != 0; }, 5000);
    }();
    return started ? registrar->tcpPort.load() : 0;
}

template <typename Routine>
xdrproc_t Xdr(Routine routine)
{
    // The generated routines have typed parameters that differ from xdrproc_t. The step through
    // void (*)() keeps compilers from warning about a cast between unlike function types.
    return reinterpret_cast<xdrproc_t>(reinterpret_cast<void (*)()>(routine));
}

// The limit for a whole RPC call. It lies above Read's default of 2000 ms, so a read that times
// out in the service can still deliver its error as a reply.
inline constexpr timeval kCallTimeout{5, 0};

class Vxi11Client {
public:
    explicit Vxi11Client(rpcprog_t program = DEVICE_CORE)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(Vxi11ServicePort()));
        // RPC_ANYSOCK lets the library open and connect its own socket, which clnt_destroy then
        // closes. A failed connection leaves client_ null.
        int socket = RPC_ANYSOCK;
        client_ = clnttcp_create(&address, program, 1, &socket, 0, 0);
    }
    ~Vxi11Client()
    {
        if (client_)
            clnt_destroy(client_);
    }
    // The destructor destroys the handle, so a copy would destroy it a second time.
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
        // The generated struct wants a plain char*, but encoding only reads the text.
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
        // Points at the caller's bytes without copying them, which holds because the call returns
        // before `data` can go away.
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
        // The null data pointer makes the XDR decoder allocate room for the reply. The bytes are
        // copied into the result before clnt_freeres releases that memory.
        Device_ReadResp response{};
        EXPECT_EQ(Call(device_read, Xdr(xdr_Device_ReadParms), parms, Xdr(xdr_Device_ReadResp), response), RPC_SUCCESS);
        ReadResult result{response.error, response.reason, std::string(response.data.data_val, response.data.data_len)};
        clnt_freeres(client_, Xdr(xdr_Device_ReadResp), reinterpret_cast<caddr_t>(&response));
        return result;
    }

    // Decodes the reply into `buffer`, which must hold it: no allocation per read. The bytes read.
    size_t ReadInto(std::vector<char>& buffer, unsigned long ioTimeoutMs)
    {
        Device_ReadParms parms{};
        parms.lid = kVxi11Link;
        parms.requestSize = static_cast<u_long>(buffer.size());
        parms.io_timeout = ioTimeoutMs;
        Device_ReadResp response{};
        // A pointer that is already set makes the decoder write there instead of allocating. There
        // must be no clnt_freeres here, since it would free the vector's storage.
        response.data.data_val = buffer.data();
        if (Call(device_read, Xdr(xdr_Device_ReadParms), parms, Xdr(xdr_Device_ReadResp), response) != RPC_SUCCESS)
            return 0;
        return response.data.data_len;
    }

    Device_ErrorCode DestroyLink()
    {
        // A local variable, because Call takes its arguments by non-const reference. The fixed
        // link id is used, not one remembered from CreateLink.
        Device_Link lid = kVxi11Link;
        Device_Error response{};
        EXPECT_EQ(Call(destroy_link, Xdr(xdr_Device_Link), lid, Xdr(xdr_Device_Error), response), RPC_SUCCESS);
        return response.error;
    }

private:
    CLIENT* client_ = nullptr;
};
