#pragma once
// What the two ADC chips do to their channel's samples, as their own registers set them:
// the gain codes (registers 2, 5, 8, 11, 14) scale the amplitude against the chip's optimum,
// a clock phase (register 41 bits 4..6) outside the chip's good window makes samples jump
// ("fly lines"), and the test pattern (108 = 4, 112 = 0x807F) replaces the input by the mid
// code. board.json: "fpga": {"adc": {"gain_optimum": [[9, 2], [9, 2]], "phase_window": [[2,
// 3, 4, 5, 6], [2, 3, 4, 5, 6]]}}.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

class AdcChipsDecoder;

struct AdcGainOptimum {
    int code4 = 0;
    int code3 = 0;
    friend bool operator==(const AdcGainOptimum&, const AdcGainOptimum&) = default;
};

struct AdcEffectsConfig {
    // Per chip; without it the gain codes leave the amplitude alone.
    std::optional<std::array<AdcGainOptimum, 2>> gainOptimum;
    // Per chip, bit p set: phase p samples cleanly.
    std::array<uint8_t, 2> goodPhases = {0x7C, 0x7C};
    friend bool operator==(const AdcEffectsConfig&, const AdcEffectsConfig&) = default;
};

// Empty on success, else why not; the settings then stay as they were.
std::string ReadAdcEffectsConfig(const nlohmann::json& section, AdcEffectsConfig& config);
nlohmann::json AdcEffectsConfigJson(const AdcEffectsConfig& config);

// One chip's effect on the samples of its channel (chip 0 samples CH1).
struct AdcChipEffect {
    double gain = 1.0;
    bool flyLines = false;
    bool midCodePattern = false;
    friend bool operator==(const AdcChipEffect&, const AdcChipEffect&) = default;
};

// About one sample in this many jumps while the phase is outside the good window.
inline constexpr uint64_t kFlyLinePeriod = 50;

// Registers never written count as a good phase, the optimum gain and no pattern.
AdcChipEffect AdcEffectOf(const AdcChipsDecoder& chips, size_t chip, const AdcEffectsConfig& config);
