#pragma once
// board.json's settings of the virtual FPGA's acquisition: "fpga": {"acquisition": {...},
// "cal_truth": {...}}. The calibration truth is what the simulated analog front end really
// does; the generated calibration file and self-calibration find the same values.

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

struct SimAcquisitionConfig {
    uint64_t seed = 1;          // of the noise; each restart derives its own from it
    double noiseCodes = 0.5;    // the ADC's own noise, standard deviation in codes
    int64_t minFrameMs = 1;     // a frame never completes sooner after arming
    int64_t deadTimeMs = 2;     // from a completed frame to the next arming
    friend bool operator==(const SimAcquisitionConfig&, const SimAcquisitionConfig&) = default;
};

struct CalTruthConfig {
    uint64_t seed = 1;          // of the spread between channels and ranges
    int centre = 2048;          // offset DAC code that puts 0 V at code 127
    int centreSpread = 40;      // each channel and range lies within ± this of centre
    double up = 8.0;            // offset DAC codes per code, at or below the centre (±2 % each)
    double down = 8.2;          // the same above the centre
    int extCentre = 1420;       // trigger DAC code of 0 V on EXT, DC-type trigger path
    int extCentreAc = 1460;     // the same on the AC-type path
    int extHysteresis = 4;      // trigger DAC steps the EXT comparator holds on each side
    friend bool operator==(const CalTruthConfig&, const CalTruthConfig&) = default;
};

// Empty on success, else why not; the settings then stay as they were.
std::string ReadSimAcquisitionConfig(const nlohmann::json& section, SimAcquisitionConfig& config);
std::string ReadCalTruthConfig(const nlohmann::json& section, CalTruthConfig& config);
nlohmann::json SimAcquisitionConfigJson(const SimAcquisitionConfig& config);
nlohmann::json CalTruthConfigJson(const CalTruthConfig& config);
