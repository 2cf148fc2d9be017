#pragma once
// The calibration file a calibrated board would carry, written from the calibration truth:
// the offset codes of every channel range, the ratios derived from them, a calibration
// temperature, the temperature coefficients and the EXT trigger centres.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/sim/fpga/cal_truth.h"

// The calibration temperature the generated file records, in degrees Celsius.
inline constexpr float kGeneratedCalTemperature = 25.0f;

// The whole file, kCaliDataBytes long.
std::vector<uint8_t> MakeCalibrationFile(const CalTruth& truth);

// Writes the file (and its folder) when there is none. False, with the reason, when that
// failed; an existing file is left as it is.
bool EnsureCalibrationFile(const std::filesystem::path& file, const CalTruth& truth, std::string& error);
