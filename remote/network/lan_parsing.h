#pragma once
// The network configuration's texts: the interfaces file it writes and reads back, the MAC
// file, the default gateway line and the routing table. Every reader is bounded and takes an
// octet only as a whole number in range; what fails leaves its address unset.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "remote/network/lan_record.h"

std::string StaticInterfacesText(const LanAddressRecord& record);
std::string DhcpInterfacesText();

// "a.b.c.d" at the start of `text` (what follows is ignored), each part 0..255.
std::optional<Ipv4Octets> ParseDottedOctets(std::string_view text);

// What the eth0 block of an interfaces file sets; a DHCP block sets nothing.
struct StaticAddresses {
    std::optional<Ipv4Octets> ip;
    std::optional<Ipv4Octets> netmask;
    std::optional<Ipv4Octets> gateway;
};
// Reads lines of at most 1023 bytes after the first one holding "auto eth0", up to the
// gateway line, a DHCP line or the end; logs each address line on the console.
StaticAddresses ParseStaticInterfaces(std::FILE* file);

// The first line of the MAC file: six hexadecimal parts 00..FF joined by exactly 5 colons.
std::optional<MacOctets> ParseMacLine(std::string_view line);

// The default-route pipeline's line: exactly four dotted parts, all 0..255.
std::optional<Ipv4Octets> ParseGatewayLine(std::string_view line);

// The interface of the first complete line of the routing table after its header.
std::optional<std::string> ParseRouteInterface(std::FILE* file);
