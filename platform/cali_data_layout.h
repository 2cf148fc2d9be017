#pragma once
// The calibration file: the channel calibration block stored byte for byte, little-endian,
// no header. Two channel blocks (CH1 first) of 132 rows of 532 bytes; row r of a channel is
// the row of volts/div index r. The simulated board writes it and the system state reloads
// it, so the layout lives at the board seam where both can reach it.

#include <cstddef>
#include <cstdint>

// As the firmware names it; on the simulated board it lives under the root.
inline constexpr char kCaliDataFile[] = "/home/user/Hardware/ChCaliDataForKEO3300TR.bin";

inline constexpr size_t kCaliChannels = 2;
inline constexpr size_t kCaliRowsPerChannel = 132;
inline constexpr size_t kCaliRowBytes = 532;
inline constexpr size_t kCaliChannelBytes = kCaliRowsPerChannel * kCaliRowBytes;
inline constexpr size_t kCaliDataBytes = kCaliChannels * kCaliChannelBytes;
static_assert(kCaliChannelBytes == 70224);
static_assert(kCaliDataBytes == 140448);

// Byte offsets inside a row.
namespace cali_row {
// Six i16 offset codes: the DAC code at position 127, 127, the code at 202, 202, the code
// at 52, 52.
inline constexpr size_t kOffsetCodes = 92;
inline constexpr size_t kOffsetCodeCount = 6;
inline constexpr size_t kCoarseOffset = 104;  // u16
inline constexpr size_t kFineOffset = 106;    // u16
// f32 DAC codes per position code at or above 127, and below it.
inline constexpr size_t kGainUp = 132;
inline constexpr size_t kGainDown = 136;
// CH1 row 3: f32 calibration temperature in degrees Celsius.
inline constexpr size_t kCalTemperature = 144;
// Each channel's row 3: f32 temperature coefficients.
inline constexpr size_t kTempCoefficientA = 152;
inline constexpr size_t kTempCoefficientB = 156;
// Trigger-level DAC cells: u16 runs of the DC-type and AC-type sets of a channel, and in
// CH1's rows those of the external input.
inline constexpr size_t kTriggerDcCells = 180;
inline constexpr size_t kTriggerAcCells = 268;
inline constexpr size_t kExtTriggerDcCells = 356;
inline constexpr size_t kExtTriggerAcCells = 444;

static_assert(kOffsetCodes + 2 * kOffsetCodeCount == kCoarseOffset);
static_assert(kGainDown + 4 <= kCalTemperature);
static_assert(kExtTriggerAcCells + 2 <= kCaliRowBytes);
}  // namespace cali_row

// Where row `row` of channel `channel` starts in the block.
constexpr size_t CaliRowOffset(size_t channel, size_t row)
{
    return (row + kCaliRowsPerChannel * channel) * kCaliRowBytes;
}
static_assert(CaliRowOffset(1, 0) == kCaliChannelBytes);
static_assert(CaliRowOffset(1, kCaliRowsPerChannel - 1) + kCaliRowBytes == kCaliDataBytes);

// The temperature coefficients a repaired block gets, which a fresh one starts with.
inline constexpr float kCaliRepairCoefficientA = 0.365904f;
inline constexpr float kCaliRepairCoefficientB = -0.0005f;
