/*
 * Converts the VXI-11 settings from and to JSON and chooses the registrar through which RPC
 * programs are registered. The choice is between the portmapper's own registrar and a wrapper
 * around it that makes one registration fail.
 */
#include "platform/sim/devices/sim_vxi11.h"

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;

// Lets a caller's handling of a refused registration be tried out: the first Register fails, while
// Unset and later registrations go to the real registrar.
class RefusingFirstRegistrar final : public RpcRegistrar {
public:
    void Unset(rpcprog_t program, rpcvers_t version) override { portmapper_->Unset(program, version); }

    bool Register(SVCXPRT* transport, rpcprog_t program, rpcvers_t version, Dispatcher dispatcher,
                  int protocol) override
    {
        // The refused call never reaches the portmapper. Of two calls in a row, the first returns
        // false and the second gives the portmapper's answer.
        if (!refused_) {
            refused_ = true;
            return false;
        }
        return portmapper_->Register(transport, program, version, dispatcher, protocol);
    }

private:
    std::unique_ptr<RpcRegistrar> portmapper_ = MakePortmapperRegistrar();
    bool refused_ = false;  // used by the VXI-11 thread only
};

}  // namespace

std::string ReadSimVxi11Config(const json& value, SimVxi11Config& config)
{
    if (!value.is_object())
        return R"(must be an object {"enabled": true|false, "fault": "none|register"})";
    for (const auto& [key, setting] : value.items()) {
        if (key == "enabled") {
            if (!setting.is_boolean())
                return "enabled must be true or false";
            config.enabled = setting.get<bool>();
        } else if (key == "fault") {
            // A value that is not a string equals neither literal and is refused here too.
            if (setting != "none" && setting != "register")
                return "fault must be none or register";
            config.failRegistration = setting == "register";
        } else {
            return "unknown key \"" + key + "\"";
        }
    }
    return {};
}

json SimVxi11ConfigJson(const SimVxi11Config& config)
{
    return json{{"enabled", config.enabled}, {"fault", config.failRegistration ? "register" : "none"}};
}

// Each call makes a new registrar, so with the fault set each one refuses once. The enabled
// setting plays no part in the choice.
std::unique_ptr<RpcRegistrar> MakeSimRpcRegistrar(const SimVxi11Config& config)
{
    if (config.failRegistration)
        return std::make_unique<RefusingFirstRegistrar>();
    return MakePortmapperRegistrar();
}
