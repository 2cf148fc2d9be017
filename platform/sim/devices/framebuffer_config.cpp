/*
 * Converts a panel description from JSON and back through one table of keys, members and limits,
 * so that reading, range checks and writing use the same rows. Reading stores the values one by
 * one and then checks that they fit together, so a failed read may leave the caller's config
 * partly changed.
 */
#include "platform/sim/devices/framebuffer_config.h"

#include <string_view>

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;

// Bounds keep the simulated memory (two pages) small enough to create in a test.
constexpr uint32_t kMaxSide = 4096;
// Four bytes for each pixel of the widest row, as 32 bits is the largest depth.
constexpr uint32_t kMaxLineLength = kMaxSide * 4;

struct Field {
    std::string_view key;
    uint32_t SimFramebufferConfig::*member;
    uint32_t min;
    uint32_t max;
};

constexpr Field kFields[] = {
    {"xres", &SimFramebufferConfig::xres, 1, kMaxSide},
    {"yres", &SimFramebufferConfig::yres, 1, kMaxSide},
    {"bits_per_pixel", &SimFramebufferConfig::bitsPerPixel, 8, 32},
    {"line_length", &SimFramebufferConfig::lineLength, 1, kMaxLineLength},
    {"max_yres_virtual", &SimFramebufferConfig::maxYresVirtual, 1, 2 * kMaxSide},
};

const Field* FindField(std::string_view key)
{
    for (const Field& field : kFields)
        if (field.key == key)
            return &field;
    return nullptr;
}

}  // namespace

std::string ReadSimFramebufferConfig(const json& value, SimFramebufferConfig& config)
{
    if (!value.is_object())
        return "must be an object {\"xres\", \"yres\", \"bits_per_pixel\", \"line_length\", \"max_yres_virtual\"}";
    for (const auto& [key, setting] : value.items()) {
        const Field* field = FindField(key);
        if (!field)
            return "unknown key \"" + key + "\"";
        // Compared as signed 64-bit numbers, so -1 fails the minimum instead of turning into a
        // large unsigned value.
        if (!setting.is_number_integer() || setting.get<int64_t>() < field->min || setting.get<int64_t>() > field->max)
            return key + " must be a whole number " + std::to_string(field->min) + ".." + std::to_string(field->max);
        // Keys that are absent keep the value the caller passed in.
        config.*(field->member) = setting.get<uint32_t>();
    }
    if (config.bitsPerPixel % 8 != 0)
        return "bits_per_pixel must be a whole number of bytes";
    // Both sides are in bits: 800 pixels of 32 bits need 25600, which 3200 bytes just hold and
    // 3199 do not.
    if (uint64_t{config.lineLength} * 8 < uint64_t{config.xres} * config.bitsPerPixel)
        return "line_length is shorter than a row of xres pixels";
    if (config.maxYresVirtual < config.yres)
        return "max_yres_virtual is less than yres";
    return {};
}

json SimFramebufferConfigJson(const SimFramebufferConfig& config)
{
    json document = json::object();
    for (const Field& field : kFields)
        document[std::string(field.key)] = config.*(field.member);
    return document;
}
