/*
 * Turns the network addresses into display text. The IP and MAC getters first refresh the record
 * through LanConfig and so change it; the others only read what is already there.
 */
#include "remote/network/lan_identity_texts.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "remote/network/lan_config.h"

namespace {

std::string DottedText(const Ipv4Octets& octets)
{
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%d.%d.%d.%d", octets[0], octets[1], octets[2], octets[3]);
    return text.data();
}

}  // namespace

std::string GetIpText(LanConfig& lan)
{
    lan.ReadLanState();
    if (!lan.IsDhcp())
        return DottedText(lan.Record().ip);
    Ipv4Octets live{};
    const uint32_t word = lan.LiveIp();
    std::memcpy(live.data(), &word, live.size());
    return DottedText(live);
}

std::string GetMaskText(const LanConfig& lan) { return DottedText(lan.Record().netmask); }

std::string GetGatewayText(const LanConfig& lan) { return DottedText(lan.Record().gateway); }

std::string GetMacText(LanConfig& lan)
{
    if (lan.GetNetMac2() != 0)
        return {};
    const MacOctets& mac = lan.Record().mac;
    std::array<char, 18> text{};
    std::snprintf(text.data(), text.size(), "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4],
                  mac[5]);
    return text.data();
}

std::string GetLanModeText(const LanConfig& lan) { return lan.IsDhcp() ? "DHCP" : "STATIC"; }
