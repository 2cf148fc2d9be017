#pragma once
// The web server's config.json and the reverse-proxy client's frpc.ini as the factory reset
// writes them.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

// One forwarded port of frpc.ini: its section name and the relay's remote port.
struct FrpProxy {
    std::string_view section;
    std::string_view remotePort;
};

// The web page (local port 80), the picture channel (9002) and the control channel (9001).
using FrpProxies = std::array<FrpProxy, 3>;

// The 20 LF-ended lines of frpc.ini for the relay `serverAddr` and the three proxies.
std::string FrpcIniText(std::string_view serverAddr, const FrpProxies& proxies);

// config.json's factory text, and frpc.ini for the installation's relay with the factory
// sections "[80]", "[9002]", "[9001]" and remote ports 9000, 9002, 9001. False when the
// folder is missing or the write fails.
bool WriteFactoryWebConfig(const std::filesystem::path& workDir);
bool WriteFactoryFrpcIni(const std::filesystem::path& workDir);
