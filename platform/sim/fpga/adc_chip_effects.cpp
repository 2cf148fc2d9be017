/*
 * Translates the ADC effect settings between JSON and AdcEffectsConfig, and works out from a
 * chip's registers what it does to its samples. The readers check a whole value before they store
 * it, and the section as a whole is read into a copy, so a bad section changes nothing.
 * AdcEffectOf sets the stored settings against the registers held by the decoder. It keeps no
 * state, so each call reflects the registers as they are then.
 */
#include "platform/sim/fpga/adc_chip_effects.h"

#include <nlohmann/json.hpp>

#include "platform/sim/fpga/fpga_serial_decoders.h"

namespace {

using json = nlohmann::json;

constexpr size_t kChips = 2;
// This and the two code counts are powers of two, because count - 1 serves both as the highest
// value allowed in JSON and as the bit mask in AdcEffectOf. Eight phases also just fill the
// uint8_t mask.
constexpr int kPhases = 8;
constexpr int kCode4Codes = 16;
constexpr int kCode3Codes = 8;

constexpr uint8_t kGainRegister = 2;  // the first of the five the gain word goes to
constexpr uint8_t kPhaseRegister = 41;
constexpr int kPhaseShift = 4;
constexpr uint8_t kPatternRegister = 108;
constexpr uint8_t kPatternValueRegister = 112;
constexpr uint16_t kConstantPattern = 4;
constexpr uint16_t kMidCodeValue = 0x807F;

// One code4 step changes the gain by 5 %, as much as five code3 steps.
constexpr double kCode4Step = 0.05;
constexpr double kCode3Step = 0.01;

// The type test must come first, as get would throw on a string and truncate a fraction. A number
// written as 3.0 is a float to the library and is refused.
bool IsWholeIn(const json& value, int lowest, int highest)
{
    return value.is_number_integer() && value.get<int64_t>() >= lowest && value.get<int64_t>() <= highest;
}

std::string ReadGainOptimum(const json& value, AdcEffectsConfig& config)
{
    const std::string form = "gain_optimum must be two [code4 0..15, code3 0..7] pairs, one per chip";
    if (!value.is_array() || value.size() != kChips)
        return form;
    std::array<AdcGainOptimum, kChips> optimum{};
    for (size_t chip = 0; chip < kChips; ++chip) {
        const json& pair = value[chip];
        if (!pair.is_array() || pair.size() != 2 || !IsWholeIn(pair[0], 0, kCode4Codes - 1) ||
            !IsWholeIn(pair[1], 0, kCode3Codes - 1))
            return form;
        optimum[chip] = {pair[0].get<int>(), pair[1].get<int>()};
    }
    config.gainOptimum = optimum;
    return {};
}

// Turns each list into a bit mask: [2, 3, 4, 5, 6] becomes 0x7C. A repeated phase changes nothing,
// and an empty list leaves the chip without a good phase.
std::string ReadPhaseWindow(const json& value, AdcEffectsConfig& config)
{
    const std::string form = "phase_window must be two lists of good phases 0..7, one per chip";
    if (!value.is_array() || value.size() != kChips)
        return form;
    std::array<uint8_t, kChips> good{};
    for (size_t chip = 0; chip < kChips; ++chip) {
        if (!value[chip].is_array())
            return form;
        for (const json& phase : value[chip]) {
            if (!IsWholeIn(phase, 0, kPhases - 1))
                return form;
            good[chip] = static_cast<uint8_t>(good[chip] | 1u << phase.get<int>());
        }
    }
    config.goodPhases = good;
    return {};
}

}  // namespace

std::string ReadAdcEffectsConfig(const json& section, AdcEffectsConfig& config)
{
    if (!section.is_object())
        return "must be an object {\"gain_optimum\": [[code4, code3], [code4, code3]], \"phase_window\": [[...], "
               "[...]]}";
    // Starting from the current settings lets a section name just one key and keep the other.
    AdcEffectsConfig read = config;
    for (const auto& [key, value] : section.items()) {
        std::string reason;
        if (key == "gain_optimum")
            reason = ReadGainOptimum(value, read);
        else if (key == "phase_window")
            reason = ReadPhaseWindow(value, read);
        else
            reason = "unknown key \"" + key + "\"";
        if (!reason.empty())
            return reason;
    }
    config = read;
    return {};
}

json AdcEffectsConfigJson(const AdcEffectsConfig& config)
{
    json window = json::array();
    for (const uint8_t good : config.goodPhases) {
        json phases = json::array();
        for (int phase = 0; phase < kPhases; ++phase)
            if ((good >> phase) & 1)
                phases.push_back(phase);
        window.push_back(phases);
    }
    json result{{"phase_window", window}};
    // The key is left out when no optimum is set, since ReadGainOptimum would refuse a null.
    if (config.gainOptimum) {
        json optimum = json::array();
        for (const AdcGainOptimum& pair : *config.gainOptimum)
            optimum.push_back({pair.code4, pair.code3});
        result["gain_optimum"] = optimum;
    }
    return result;
}

AdcChipEffect AdcEffectOf(const AdcChipsDecoder& chips, size_t chip, const AdcEffectsConfig& config)
{
    AdcChipEffect effect;
    // Guards the two-entry arrays below; any other index gets the neutral effect.
    if (chip >= kChips)
        return effect;
    if (config.gainOptimum) {
        if (const std::optional<uint16_t> word = chips.Register(chip, kGainRegister)) {
            const AdcGainOptimum& optimum = (*config.gainOptimum)[chip];
            const int code4 = *word & (kCode4Codes - 1);
            const int code3 = (*word >> 4) & (kCode3Codes - 1);
            // With an optimum of [9, 2], the word 0x3B holds code4 11 and code3 3, so the gain is
            // 1 + 0.10 + 0.01 = 1.11.
            effect.gain = 1.0 + kCode4Step * (code4 - optimum.code4) + kCode3Step * (code3 - optimum.code3);
        }
    }
    if (const std::optional<uint16_t> phaseWord = chips.Register(chip, kPhaseRegister)) {
        const int phase = (*phaseWord >> kPhaseShift) & (kPhases - 1);
        effect.flyLines = ((config.goodPhases[chip] >> phase) & 1) == 0;
    }
    // An empty optional never equals a value, so a register not yet written cannot turn the
    // pattern on.
    effect.midCodePattern = chips.Register(chip, kPatternRegister) == kConstantPattern &&
                            chips.Register(chip, kPatternValueRegister) == kMidCodeValue;
    return effect;
}
