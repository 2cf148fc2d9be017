#pragma once
// The panel the simulated framebuffer reports: board.json "framebuffer" and "vsync_hz".
// Another panel (size, depth, stride, a driver that refuses two pages) exercises the
// drawer's checks.

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

struct SimFramebufferConfig {
    uint32_t xres = 800;
    uint32_t yres = 480;
    uint32_t bitsPerPixel = 32;
    uint32_t lineLength = 3200;
    uint32_t maxYresVirtual = 960;  // larger virtual heights are refused
};

// Reasons are empty on success; unknown keys are refused.
std::string ReadSimFramebufferConfig(const nlohmann::json& value, SimFramebufferConfig& config);
nlohmann::json SimFramebufferConfigJson(const SimFramebufferConfig& config);
