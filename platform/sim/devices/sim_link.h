#pragma once
// The simulated Ethernet link of the one interface "eth0", listed in root/proc/net/dev.
// board.json "link": {"state": "up|down"}; simctl link eth0 up|down.

#include <atomic>
#include <filesystem>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/link_query.h"

class ControlSocket;

inline constexpr char kSimInterfaceName[] = "eth0";

struct SimLinkConfig {
    bool up = true;
};

std::string ReadSimLinkConfig(const nlohmann::json& value, SimLinkConfig& config);
nlohmann::json SimLinkConfigJson(const SimLinkConfig& config);

// Writes the interface list with the "eth0:" line when the root has none.
bool EnsureSimInterfaceList(const std::filesystem::path& root, std::string& error);

class SimLinkQuery final : public LinkQuery {
public:
    explicit SimLinkQuery(const SimLinkConfig& config) : up_(config.up) {}

    bool Open() override { return true; }
    // Other names than eth0 fail as the driver does for an unknown interface.
    int Query(const std::string& interfaceName) override;

    void SetUp(bool up) { up_ = up; }
    bool IsUp() const { return up_; }

private:
    std::atomic<bool> up_;
};

void RegisterLinkControl(ControlSocket& control, SimLinkQuery& link);
