#pragma once
// Where the web server and the reverse-proxy client read their files, relative to the working
// directory, and the one way this system writes them.

#include <filesystem>
#include <string_view>

inline constexpr std::string_view kPasswordJsonPath = "WebServer/static/password.json";
inline constexpr std::string_view kConfigJsonPath = "WebServer/static/config.json";
inline constexpr std::string_view kFrpcIniPath = "frp/frp_0.34.0_linux_arm/frpc.ini";

// The whole file through a temporary, readable by its owner only. False when the folder is
// missing or a step fails: nothing is created then and the old file stays.
bool WriteWebFile(const std::filesystem::path& file, std::string_view text);
