#pragma once
// The network texts of the device identity, as the system-information panel, the web side
// and the SCPI commands show them. Called under _SysMutex.

#include <string>

class LanConfig;

// "%d.%d.%d.%d" of the address after reading the network state: the kernel's under DHCP.
std::string GetIpText(LanConfig& lan);
// The record's netmask and gateway as they stand.
std::string GetMaskText(const LanConfig& lan);
std::string GetGatewayText(const LanConfig& lan);
// "%02X-%02X-%02X-%02X-%02X-%02X" read from the board; empty when it cannot be read.
std::string GetMacText(LanConfig& lan);
// "DHCP" or "STATIC".
std::string GetLanModeText(const LanConfig& lan);
