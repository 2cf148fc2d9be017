#include "remote/vxi11_service.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/socket.h>

#include <csignal>
#include <cstdio>
#include <thread>

#include "core/util/never_destroyed.h"
#include "platform/rpc_registrar.h"
#include "remote/vxi11.h"
#include "remote/vxi11_dispatch.h"
#include "remote/vxi11_instrument.h"

namespace {

struct Vxi11Program {
    rpcprog_t number;
    rpcvers_t version;
    RpcRegistrar::Dispatcher dispatcher;
    const char* name;  // as the console names it
};

constexpr Vxi11Program kPrograms[] = {
    {DEVICE_ASYNC, DEVICE_ASYNC_VERSION, device_async_1, "DEVICE_ASYNC, DEVICE_ASYNC_VERSION"},
    {DEVICE_CORE, DEVICE_CORE_VERSION, device_core_1, "DEVICE_CORE, DEVICE_CORE_VERSION"},
    {DEVICE_INTR, DEVICE_INTR_VERSION, device_intr_1, "DEVICE_INTR, DEVICE_INTR_VERSION"},
};

void SayError(const char* text)
{
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// No entry is left pointing at a transport that nobody serves.
void UnsetAll(RpcRegistrar& registrar)
{
    for (const Vxi11Program& program : kPrograms)
        registrar.Unset(program.number, program.version);
}

bool RegisterAll(RpcRegistrar& registrar, SVCXPRT* transport, int protocol, const char* protocolName)
{
    for (const Vxi11Program& program : kPrograms) {
        if (!registrar.Register(transport, program.number, program.version, program.dispatcher, protocol)) {
            std::fprintf(stderr, "unable to register (%s, %s).\n", program.name, protocolName);
            std::fflush(stderr);
            return false;
        }
    }
    return true;
}

}  // namespace

void RunVxi11Service(scpi& engine, Clock& clock, RpcRegistrar& registrar)
{
    // The RPC library writes replies with plain write(): a client gone meanwhile must not end us.
    std::signal(SIGPIPE, SIG_IGN);
    static NeverDestroyed<Vxi11Instrument> instrument(engine, clock);
    ServeVxi11Instrument(*instrument);
    UnsetAll(registrar);
    SVCXPRT* udp = svcudp_create(RPC_ANYSOCK);
    if (!udp) {
        SayError("cannot create udp service.");
        return;
    }
    if (!RegisterAll(registrar, udp, IPPROTO_UDP, "udp")) {
        UnsetAll(registrar);
        return;
    }
    SVCXPRT* tcp = svctcp_create(RPC_ANYSOCK, 0, 0);
    if (!tcp) {
        SayError("cannot create tcp service.");
        UnsetAll(registrar);
        return;
    }
    // The library writes a long reply in record fragments; waiting for each one's
    // acknowledgement would make a large read many times slower. Connections inherit it.
    const int noDelay = 1;
    (void)::setsockopt(tcp->xp_fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
    if (!RegisterAll(registrar, tcp, IPPROTO_TCP, "tcp")) {
        UnsetAll(registrar);
        return;
    }
    svc_run();
    SayError("svc_run returned");
}

void StartVxi11Service(scpi& engine, Clock& clock, RpcRegistrar& registrar)
{
    std::thread([&engine, &clock, &registrar] {
        ::pthread_setname_np(::pthread_self(), "scpi-vxi11");
        RunVxi11Service(engine, clock, registrar);
    }).detach();
}
