#pragma once
// The USB cable to a host, for the USBTMC transport: root/dev/usbtmc0 is a listening
// SOCK_SEQPACKET socket, and a host program that connects to it is the plugged-in host.
// Each packet it sends is one bulk-OUT piece; each device write reaches it as one packet (a
// zero-length write as a zero-length packet). The connection is the cable, not the open
// device: a close keeps the host, a host that leaves makes the next read return 0.
// board.json "usbtmc": {"fault": "none|missing"} (missing: no socket, the open fails);
// simctl usbtmc shows the host and the packet counts.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/accept_backoff.h"
#include "platform/unique_fd.h"
#include "platform/usbtmc_device.h"

class Clock;
class ControlSocket;

struct SimUsbtmcConfig {
    bool missing = false;
};

std::string ReadSimUsbtmcConfig(const nlohmann::json& value, SimUsbtmcConfig& config);
nlohmann::json SimUsbtmcConfigJson(const SimUsbtmcConfig& config);

class SimUsbtmc final : public UsbtmcDevice {
public:
    SimUsbtmc(std::filesystem::path socketPath, const SimUsbtmcConfig& config, Clock& clock);
    SimUsbtmc(const SimUsbtmc&) = delete;
    SimUsbtmc& operator=(const SimUsbtmc&) = delete;

    // Makes the listening socket (a stale file is replaced), unless the device is missing.
    bool Start(std::string& error);

    bool Open() override;
    bool IsOpen() const override { return open_; }
    // Waits for a host when none is attached, then for its next packet.
    ssize_t Read(std::span<uint8_t> packet) override;
    ssize_t Write(std::span<const uint8_t> bytes) override;
    int Close() override;

    bool HostAttached() const { return hostAttached_.load(); }
    uint64_t OutPackets() const { return outPackets_.load(); }
    uint64_t InWrites() const { return inWrites_.load(); }
    uint64_t ZeroLengthWrites() const { return zeroLengthWrites_.load(); }

private:
    void Detach();

    const std::filesystem::path socketPath_;
    const SimUsbtmcConfig config_;
    UniqueFd listener_;  // made by Start, then only read
    // Used by the USBTMC thread only.
    bool open_ = false;
    UniqueFd host_;
    AcceptBackoff backoff_;
    // Read by the control socket's thread.
    std::atomic<bool> hostAttached_{false};
    std::atomic<uint64_t> outPackets_{0};
    std::atomic<uint64_t> inWrites_{0};
    std::atomic<uint64_t> zeroLengthWrites_{0};
};

void RegisterUsbtmcControl(ControlSocket& control, const SimUsbtmc& usbtmc);
