/*
 * Reads two JSON settings sections into structs and writes them back out. Each section has a table
 * that pairs a key with a small reader; ReadSection looks up the reader for each key present and
 * stops at the first non-empty reason. The public readers fill a copy and assign it after all
 * checks have passed, so a rejected section changes nothing, and keys left out keep the values the
 * caller passed in.
 */
#include "platform/sim/fpga/fpga_acquisition_config.h"

#include <cmath>
#include <string_view>

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;

constexpr int64_t kDacCodes = 4096;
constexpr int64_t kLongestFrameMs = 60000;

// Both bounds are inclusive and must fit Whole, since the range check on the 64-bit value is what
// makes the final cast lossless. The lowest bound must also be 0 or more: cast to uint64_t, a
// negative one would become huge and refuse every unsigned value.
template <typename Whole>
std::string ReadWhole(const json& value, std::string_view key, int64_t lowest, int64_t highest, Whole& out)
{
    // The library keeps unsigned and signed integers apart, and each kind is compared in its own
    // type. Read as int64_t, 2^63 would turn negative; compared as unsigned, it is simply above
    // the highest bound. A number written as 5.0 is a float and is refused.
    const bool unsignedValue = value.is_number_unsigned();
    const bool inRange = value.is_number_integer() &&
                         (unsignedValue ? value.get<uint64_t>() >= static_cast<uint64_t>(lowest) &&
                                              value.get<uint64_t>() <= static_cast<uint64_t>(highest)
                                        : value.get<int64_t>() >= lowest && value.get<int64_t>() <= highest);
    if (!inRange)
        return std::string(key) + " must be a whole number " + std::to_string(lowest) + ".." + std::to_string(highest);
    out = static_cast<Whole>(unsignedValue ? static_cast<int64_t>(value.get<uint64_t>()) : value.get<int64_t>());
    return {};
}

std::string ReadSeed(const json& value, std::string_view key, uint64_t& out)
{
    // Parsed integers without a minus sign are stored as unsigned, so −1 and 5.0 both fail here
    // while the full 64-bit range passes.
    if (!value.is_number_unsigned())
        return std::string(key) + " must be a whole number 0 or more";
    out = value.get<uint64_t>();
    return {};
}

// positive: above 0, else 0 or more.
std::string ReadNumber(const json& value, std::string_view key, bool positive, double& out)
{
    // The finite test is needed because NaN compares false with everything and would pass both the
    // sign and the zero test.
    if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0 ||
        (positive && value.get<double>() == 0))
        return std::string(key) + (positive ? " must be a number above 0" : " must be a number 0 or more");
    out = value.get<double>();
    return {};
}

// One key of a section and how it is read into the settings.
template <typename Config>
struct Key {
    std::string_view name;
    std::string (*read)(const json& value, std::string_view key, Config& config);
};

// The config may be partly changed when a reason comes back, as keys read before the failing one
// are already applied; callers therefore pass a copy. An empty object succeeds and changes
// nothing.
template <typename Config, size_t N>
std::string ReadSection(const json& section, const Key<Config> (&keys)[N], Config& config)
{
    if (!section.is_object()) {
        std::string names;
        for (const Key<Config>& key : keys)
            names += (names.empty() ? "" : ", ") + std::string(key.name);
        return "must be an object with the keys " + names;
    }
    for (const auto& [name, value] : section.items()) {
        const Key<Config>* found = nullptr;
        for (const Key<Config>& key : keys)
            if (key.name == name)
                found = &key;
        // Refusing an unknown key makes a misspelt one visible instead of quietly leaving the old
        // value in force.
        if (found == nullptr)
            return "unknown key \"" + name + "\"";
        if (std::string reason = found->read(value, found->name, config); !reason.empty())
            return reason;
    }
    return {};
}

// The lambdas capture nothing, so they convert to the plain function pointers of the table. A key
// added here also belongs in SimAcquisitionConfigJson, or it is lost when the settings are written
// out.
constexpr Key<SimAcquisitionConfig> kAcquisitionKeys[] = {
    {"seed", [](const json& v, std::string_view k, SimAcquisitionConfig& c) { return ReadSeed(v, k, c.seed); }},
    {"noise_codes",
     [](const json& v, std::string_view k, SimAcquisitionConfig& c) { return ReadNumber(v, k, false, c.noiseCodes); }},
    // At least a millisecond a frame, so catching up after a long quiet time stays bounded.
    {"min_frame_ms",
     [](const json& v, std::string_view k, SimAcquisitionConfig& c) {
         return ReadWhole(v, k, 1, kLongestFrameMs, c.minFrameMs);
     }},
    {"dead_time_ms",
     [](const json& v, std::string_view k, SimAcquisitionConfig& c) {
         return ReadWhole(v, k, 0, kLongestFrameMs, c.deadTimeMs);
     }},
};

constexpr Key<CalTruthConfig> kCalTruthKeys[] = {
    {"seed", [](const json& v, std::string_view k, CalTruthConfig& c) { return ReadSeed(v, k, c.seed); }},
    {"centre",
     [](const json& v, std::string_view k, CalTruthConfig& c) { return ReadWhole(v, k, 0, kDacCodes - 1, c.centre); }},
    {"centre_spread",
     [](const json& v, std::string_view k, CalTruthConfig& c) {
         return ReadWhole(v, k, 0, kDacCodes / 2, c.centreSpread);
     }},
    {"up", [](const json& v, std::string_view k, CalTruthConfig& c) { return ReadNumber(v, k, true, c.up); }},
    {"down", [](const json& v, std::string_view k, CalTruthConfig& c) { return ReadNumber(v, k, true, c.down); }},
    {"ext_centre",
     [](const json& v, std::string_view k, CalTruthConfig& c) {
         return ReadWhole(v, k, 0, kDacCodes - 1, c.extCentre);
     }},
    {"ext_centre_ac",
     [](const json& v, std::string_view k, CalTruthConfig& c) {
         return ReadWhole(v, k, 0, kDacCodes - 1, c.extCentreAc);
     }},
    {"ext_hysteresis",
     [](const json& v, std::string_view k, CalTruthConfig& c) {
         return ReadWhole(v, k, 0, kDacCodes - 1, c.extHysteresis);
     }},
};

}  // namespace

std::string ReadSimAcquisitionConfig(const json& section, SimAcquisitionConfig& config)
{
    SimAcquisitionConfig read = config;
    if (std::string reason = ReadSection(section, kAcquisitionKeys, read); !reason.empty())
        return reason;
    config = read;
    return {};
}

std::string ReadCalTruthConfig(const json& section, CalTruthConfig& config)
{
    CalTruthConfig read = config;
    if (std::string reason = ReadSection(section, kCalTruthKeys, read); !reason.empty())
        return reason;
    // This check needs both values, so it waits until the section is read and also covers one that
    // was left out. With a spread of 40, a centre of 4055 reaches 4095 and passes, while 4056
    // reaches 4096 and is refused.
    if (read.centre - read.centreSpread < 0 || read.centre + read.centreSpread >= kDacCodes)
        return "centre ± centre_spread must stay within 0..4095";
    config = read;
    return {};
}

json SimAcquisitionConfigJson(const SimAcquisitionConfig& config)
{
    // The seed goes in as uint64_t and is stored as unsigned, which ReadSeed requires when this
    // object is read back.
    return {{"seed", config.seed},
            {"noise_codes", config.noiseCodes},
            {"min_frame_ms", config.minFrameMs},
            {"dead_time_ms", config.deadTimeMs}};
}

json CalTruthConfigJson(const CalTruthConfig& config)
{
    // The names must match kCalTruthKeys, because ReadSection refuses a key it does not know.
    return {{"seed", config.seed},           {"centre", config.centre},
            {"centre_spread", config.centreSpread}, {"up", config.up},
            {"down", config.down},           {"ext_centre", config.extCentre},
            {"ext_centre_ac", config.extCentreAc}, {"ext_hysteresis", config.extHysteresis}};
}
