/*
 * Forwards RPC service registration to the system's RPC library and turns its non-zero success
 * value into true.
 */
#include "platform/rpc_registrar.h"

namespace {

class PortmapperRegistrar final : public RpcRegistrar {
public:
    // The result is dropped, so the caller cannot tell whether a mapping was removed.
    void Unset(rpcprog_t program, rpcvers_t version) override { (void)pmap_unset(program, version); }

    bool Register(SVCXPRT* transport, rpcprog_t program, rpcvers_t version, Dispatcher dispatcher,
                  int protocol) override
    {
        return svc_register(transport, program, version, dispatcher, protocol) != 0;
    }
};

}  // namespace

std::unique_ptr<RpcRegistrar> MakePortmapperRegistrar() { return std::make_unique<PortmapperRegistrar>(); }
