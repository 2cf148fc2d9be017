#pragma once
// The portmapper's side of the instrument's RPC programs: their entries are removed and made
// through this seam, so the simulated board can refuse one and the tests can serve without
// touching the machine's portmapper.

#include <rpc/rpc.h>

#include <memory>

class RpcRegistrar {
public:
    using Dispatcher = void (*)(svc_req* request, SVCXPRT* transport);

    virtual ~RpcRegistrar() = default;
    // Removes every entry of the program's version.
    virtual void Unset(rpcprog_t program, rpcvers_t version) = 0;
    // Serves the program's version on `transport` and enters it for `protocol` (IPPROTO_UDP
    // or IPPROTO_TCP); false when refused.
    virtual bool Register(SVCXPRT* transport, rpcprog_t program, rpcvers_t version, Dispatcher dispatcher,
                          int protocol) = 0;
};

// The machine's portmapper.
std::unique_ptr<RpcRegistrar> MakePortmapperRegistrar();
