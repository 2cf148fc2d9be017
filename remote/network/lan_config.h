#pragma once
// The network configuration of eth0: the LAN address record and its companions (owned here,
// for the Utility page), the interfaces file it writes for a static address or DHCP, and the
// live addresses read back from the board. Touched only under _SysMutex, except the gather
// half of the state reading, which shares nothing and may run without it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/net_if.h"
#include "remote/network/lan_parsing.h"
#include "remote/network/lan_record.h"

class ParamStore;

// The board files the configuration reads and writes.
struct LanFiles {
    std::string interfaces;  // /etc/network/interfaces
    std::string route;       // /proc/net/route
    std::string macAddress;  // /sys/class/net/eth0/address
};
// Through BoardPath.
LanFiles BoardLanFiles();

// What one reading of the network state found, before it reaches the record.
struct LanSnapshot {
    std::optional<MacOctets> mac;
    std::optional<std::string> routeInterface;
    bool dhcp = false;
    StaticAddresses fromFile;  // static: the interfaces file
    NetIfAddresses live;       // DHCP: the kernel's
    std::optional<Ipv4Octets> gateway;  // DHCP: the default route
};

class LanConfig {
public:
    LanConfig(LanFiles files, CommandRunner& runner, NetIf& netIf, Clock& clock, ParamStore& params);

    // The DHCP choice is the Utility page's item 21; until a hook reads it there, it is read
    // from the parameter the item is stored in.
    void SetDhcpChoiceHook(std::function<int()> hook) { dhcpChoice_ = std::move(hook); }
    bool IsDhcp() const;

    LanAddressRecord& Record() { return record_; }
    const LanAddressRecord& Record() const { return record_; }
    LanEditState& EditState() { return edit_; }
    LanScpiSettings& ScpiSettings() { return scpi_; }
    // Network byte order, as the last DHCP reading left them.
    uint32_t LiveIp() const { return liveIp_; }
    uint32_t LiveNetmask() const { return liveNetmask_; }

    void ResetLanEditState();
    // Forces the netmask to 255.x.x.0 (kept in the record), replaces the interfaces file,
    // restarts the network and the web server.
    void WriteStaticInterfaces();
    // Replaces the interfaces file with the DHCP text and asks for a lease.
    void WriteDhcpInterfaces();
    // IP, netmask and gateway from the interfaces file; a missing file or line changes nothing.
    void ReadStaticInterfaces();
    // 0 with the MAC from the board, or -1.
    int GetNetMac2();
    // 1 when all four gateway octets came from the default route, else 0 (record unchanged).
    int GetDefaultGateway();
    // 0 with the interface of the first route, or -1.
    int GetRouteInterface(std::string& name) const;
    // Brings the record up to date: always 0.
    int ReadLanState();
    // ReadLanState, then the live IP and netmask into the record.
    int ReadLanStateToRecord();
    void ApplyLanSettingsMap();

    // The two halves of ReadLanState: the gather reads files, the interface and the route
    // pipeline and touches nothing shared; the commit writes the record.
    LanSnapshot GatherLanState(bool dhcp) const;
    void CommitLanState(const LanSnapshot& snapshot);

private:
    bool ReplaceInterfaces(const std::string& text) const;
    std::optional<MacOctets> ReadMac() const;
    std::optional<Ipv4Octets> ReadGateway() const;
    StaticAddresses ReadInterfaces() const;
    void ApplyStatic(const StaticAddresses& found);

    const LanFiles files_;
    CommandRunner& runner_;
    NetIf& netIf_;
    Clock& clock_;
    ParamStore& params_;
    std::function<int()> dhcpChoice_;

    LanAddressRecord record_;
    LanEditState edit_;
    LanScpiSettings scpi_;
    uint32_t liveIp_ = 0;
    uint32_t liveNetmask_ = 0;
};
