#pragma once
// The LAN address record the Utility page keeps, its copies, the IP set-up panel's edit state
// and the SCPI LAN commands' settings. In-memory objects, never stored.

#include <array>
#include <cstdint>
#include <map>

using Ipv4Octets = std::array<uint8_t, 4>;  // most significant octet first (dotted order)
using MacOctets = std::array<uint8_t, 6>;

// 18 bytes: IP address, netmask, gateway, MAC.
struct LanAddressRecord {
    Ipv4Octets ip{};
    Ipv4Octets netmask{};
    Ipv4Octets gateway{};
    MacOctets mac{};
};
static_assert(sizeof(LanAddressRecord) == 18);

// The 10-byte copy form {u32; u32; u16}.
struct LanWordForm {
    uint32_t first = 0;
    uint32_t second = 0;
    uint16_t third = 0;
};

inline void CopyLanRecord(LanAddressRecord& target, const LanAddressRecord& source) { target = source; }
inline void CopyLanWordForm(LanWordForm& target, const LanWordForm& source) { target = source; }

// The IP set-up panel's state; type 1 is DHCP, anything else static.
struct LanEditState {
    uint8_t type = 0;
    uint8_t field = 0;
    uint8_t editing = 0;
    uint16_t ipCursor = 3;
    uint16_t netmaskCursor = 3;
};

enum class LanSettingKind { Ip = 0, Netmask = 1, Gateway = 2 };

// What the SCPI LAN commands set, kind by kind, before it is applied.
struct LanScpiSettings {
    Ipv4Octets ip{};
    Ipv4Octets netmask{};
    Ipv4Octets gateway{};
    std::map<LanSettingKind, Ipv4Octets> byKind;
};
