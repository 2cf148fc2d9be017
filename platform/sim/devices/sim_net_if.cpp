/*
 * Provides what a program reads back about its network interface: a MAC file, a routing table and
 * the leased address. EnsureSimNetworkFiles writes the two files from the configuration and the
 * gateway, while SimNetIf answers address requests from memory. The "lan" command switches the
 * atomic lease flag, which affects Read and the command's reply but leaves the files alone.
 */
#include "platform/sim/devices/sim_net_if.h"

#include <arpa/inet.h>

#include <array>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/atomic_file.h"
#include "platform/sim/control/control_socket.h"
#include "platform/sim/devices/sim_link.h"

namespace {

using json = nlohmann::json;

// Network byte order; 0 for a text that is not a dotted address (checked when read).
uint32_t AddressOf(const std::string& text)
{
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1 ? address.s_addr : 0;
}

bool IsDottedIpv4(const json& value)
{
    in_addr address{};
    return value.is_string() && inet_pton(AF_INET, value.get<std::string>().c_str(), &address) == 1;
}

bool IsMacText(const json& value)
{
    if (!value.is_string())
        return false;
    const std::string text = value.get<std::string>();
    std::array<unsigned, 6> parts{};
    char end = 0;
    // Six pairs and five colons make 17 characters. The final %c would convert a leftover
    // character and raise the count to 7, so a result of 6 means nothing followed the sixth
    // number.
    return text.size() == 17 &&
           std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &parts[0], &parts[1], &parts[2], &parts[3],
                       &parts[4], &parts[5], &end) == 6;
}

// The kernel prints an address word in host order, which on the board is little-endian.
std::string RouteHex(uint32_t networkOrder)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&networkOrder);
    std::array<char, 9> text{};
    std::snprintf(text.data(), text.size(), "%02X%02X%02X%02X", bytes[3], bytes[2], bytes[1], bytes[0]);
    return text.data();
}

// One line of the kernel's table, padded to 127 characters as the kernel does.
std::string RouteLine(const std::string& fields)
{
    // Room for 127 characters, the newline and the terminator. Longer fields would be cut and lose
    // their newline.
    std::array<char, 129> line{};
    std::snprintf(line.data(), line.size(), "%-127s\n", fields.c_str());
    return line.data();
}

std::string RouteTable(const SimLanConfig& config, const std::string& gateway)
{
    const uint32_t router = AddressOf(gateway);
    const uint32_t netmask = AddressOf(config.dhcpNetmask);
    std::string table = RouteLine("Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT");
    table += RouteLine(std::string(kSimInterfaceName) + "\t00000000\t" + RouteHex(router) +
                       "\t0003\t0\t0\t0\t00000000\t0\t0\t0");
    table += RouteLine(std::string(kSimInterfaceName) + "\t" + RouteHex(router & netmask) +
                       "\t00000000\t0001\t0\t0\t0\t" + RouteHex(netmask) + "\t0\t0\t0");
    return table;
}

bool EnsureFile(const std::filesystem::path& file, const std::string& text, std::string& error)
{
    // An existing file wins, so a changed MAC, netmask or gateway shows up only after the old file
    // is removed.
    if (std::filesystem::exists(file))
        return true;
    std::error_code failure;
    std::filesystem::create_directories(file.parent_path(), failure);
    return WriteFileAtomically(file, text, error);
}

}  // namespace

std::string ReadSimLanConfig(const json& value, SimLanConfig& config)
{
    if (!value.is_object())
        return "must be an object {\"mac\": \"..\", \"dhcp_address\": \"..\", \"dhcp_netmask\": \"..\", \"lease\": "
               "true|false}";
    // Each valid setting is stored at once, so an error return can leave config partly updated.
    // Keys that are absent keep the value config came with.
    for (const auto& [key, setting] : value.items()) {
        if (key == "mac") {
            if (!IsMacText(setting))
                return "mac must be six hexadecimal pairs joined by ':'";
            config.mac = setting.get<std::string>();
        } else if (key == "dhcp_address" || key == "dhcp_netmask") {
            if (!IsDottedIpv4(setting))
                return key + " must be a dotted IPv4 address";
            (key == "dhcp_address" ? config.dhcpAddress : config.dhcpNetmask) = setting.get<std::string>();
        } else if (key == "lease") {
            if (!setting.is_boolean())
                return "lease must be true or false";
            config.lease = setting.get<bool>();
        } else {
            return "unknown key \"" + key + "\"";
        }
    }
    return {};
}

json SimLanConfigJson(const SimLanConfig& config)
{
    return json{{"mac", config.mac},
                {"dhcp_address", config.dhcpAddress},
                {"dhcp_netmask", config.dhcpNetmask},
                {"lease", config.lease}};
}

bool EnsureSimNetworkFiles(const std::filesystem::path& root, const SimLanConfig& config, const std::string& gateway,
                           std::string& error)
{
    // The route file is not attempted when the address file fails, so error describes the first
    // failure.
    return EnsureFile(root / "sys/class/net" / kSimInterfaceName / "address", config.mac + "\n", error) &&
           EnsureFile(root / "proc/net/route", RouteTable(config, gateway), error);
}

// lease_ is the live state; config_.lease stays at the starting value and is not what Read
// consults.
SimNetIf::SimNetIf(const SimLanConfig& config) : config_(config), lease_(config.lease) {}

NetIfAddresses SimNetIf::Read(const std::string& interfaceName)
{
    NetIfAddresses result;
    // Set even for another interface or without a lease, so the caller sees a socket that was made
    // but no addresses, not a failed socket.
    result.socketMade = true;
    if (interfaceName != kSimInterfaceName || !lease_)
        return result;
    result.address = AddressOf(config_.dhcpAddress);
    result.netmask = AddressOf(config_.dhcpNetmask);
    return result;
}

void RegisterLanControl(ControlSocket& control, SimNetIf& netIf)
{
    control.Register("lan", "eth0's MAC and lease: lan [lease on|off]", [&netIf](std::span<const std::string> words) {
        if (words.size() == 2 && words[0] == "lease" && (words[1] == "on" || words[1] == "off"))
            netIf.SetLease(words[1] == "on");
        else if (!words.empty())
            return ControlReply::Error("usage: lan [lease on|off]");
        // Read once, so the lease, address and mask lines agree even if another thread switches
        // the flag meanwhile.
        const bool lease = netIf.HasLease();
        return ControlReply{{"mac " + netIf.Config().mac, std::string("lease ") + (lease ? "on" : "off"),
                             "address " + (lease ? netIf.Config().dhcpAddress : std::string("0.0.0.0")),
                             "mask " + (lease ? netIf.Config().dhcpNetmask : std::string("0.0.0.0"))},
                            {}};
    });
}
