#pragma once
// The simulated board's VXI-11 settings, board.json "vxi11": {"enabled": true|false, "fault":
// "none|register"}. The program numbers are the machine's: only one instance at a time may
// serve them, so test instances leave the service off unless a test asks for it. "register"
// refuses the first registration.

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/rpc_registrar.h"

struct SimVxi11Config {
    bool enabled = true;
    bool failRegistration = false;
};

std::string ReadSimVxi11Config(const nlohmann::json& value, SimVxi11Config& config);
nlohmann::json SimVxi11ConfigJson(const SimVxi11Config& config);

// The machine's portmapper, or one that refuses the first registration.
std::unique_ptr<RpcRegistrar> MakeSimRpcRegistrar(const SimVxi11Config& config);
