#pragma once
// The simulated eth0 as the network configuration reads it back: the MAC file, the routing
// table and the addresses a DHCP lease gives.
// board.json "lan": {"mac": "02:53:43:00:00:01", "dhcp_address": "192.168.1.77",
// "dhcp_netmask": "255.255.255.0", "lease": true}; simctl lan [lease on|off].

#include <atomic>
#include <filesystem>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/net_if.h"

class ControlSocket;

struct SimLanConfig {
    std::string mac = "02:53:43:00:00:01";
    std::string dhcpAddress = "192.168.1.77";
    std::string dhcpNetmask = "255.255.255.0";
    bool lease = true;  // false: both requests fail, as on an interface without an address
};

std::string ReadSimLanConfig(const nlohmann::json& value, SimLanConfig& config);
nlohmann::json SimLanConfigJson(const SimLanConfig& config);

// Writes sys/class/net/eth0/address and proc/net/route (a default route through `gateway`
// and the subnet route of the lease) where the root has none.
bool EnsureSimNetworkFiles(const std::filesystem::path& root, const SimLanConfig& config, const std::string& gateway,
                           std::string& error);

class SimNetIf final : public NetIf {
public:
    explicit SimNetIf(const SimLanConfig& config);

    // Only eth0 has addresses.
    NetIfAddresses Read(const std::string& interfaceName) override;

    void SetLease(bool lease) { lease_ = lease; }
    bool HasLease() const { return lease_; }
    const SimLanConfig& Config() const { return config_; }

private:
    const SimLanConfig config_;
    std::atomic<bool> lease_;
};

void RegisterLanControl(ControlSocket& control, SimNetIf& netIf);
