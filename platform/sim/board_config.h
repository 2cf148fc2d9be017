#pragma once
// The simulated board's settings, read once at start from simroot/sim/board.json.

#include <filesystem>
#include <string>

#include <nlohmann/json_fwd.hpp>

struct BoardConfig {
    std::string gateway = "192.168.1.1";  // what "ip route" reports as the default route
};

// A missing file gives the defaults. Malformed JSON, an unknown key or a bad value fails
// with a message naming the file, the position and the reason.
bool LoadBoardConfig(const std::filesystem::path& file, BoardConfig& config, std::string& error);

// The effective settings, as board.json would spell them.
nlohmann::json BoardConfigJson(const BoardConfig& config);
