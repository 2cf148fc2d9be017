/*
 * Builds the bytes of a calibration file from the simulated front end's truth and puts them on
 * disk if no file is there yet. Each row inverts the relation the truth uses: it works out which
 * DAC codes would place the trace at three fixed codes, then derives the gains from them. Bytes
 * that no step writes stay zero.
 */
#include "platform/sim/fpga/cali_file_generator.h"

#include <cmath>
#include <span>
#include <string_view>

#include "platform/atomic_file.h"
#include "platform/cali_data_layout.h"
#include "platform/le_bytes.h"

namespace {

// Rows of the volts/div steps a channel uses; 2 shares the analog range of 3.
constexpr size_t kFirstRow = 2;
constexpr size_t kLastRow = 16;
// Besides the temperature values, this row marks where the EXT trigger centres begin.
constexpr size_t kTemperatureRow = 3;

// The six codes self-calibration finds: the DAC code at 127, then at 202, then at 52.
constexpr int16_t kMidCode = 127;
constexpr int16_t kUpCode = 202;
constexpr int16_t kDownCode = 52;
// The distance from 127 to both 202 and 52.
constexpr double kCodesFromMid = 75.0;

void WriteRow(std::span<uint8_t> row, const RangeTruth& truth)
{
    // Moving the trace up takes a lower DAC code: centre 2000 with up 4 gives 2000 - 75 * 4 =
    // 1700. The centre and both results must fit 16 signed bits.
    const auto dacUp = static_cast<int16_t>(std::lround(truth.centre - kCodesFromMid * truth.up));
    const auto dacDown = static_cast<int16_t>(std::lround(truth.centre + kCodesFromMid * truth.down));
    const auto dacMid = static_cast<int16_t>(truth.centre);
    const int16_t codes[cali_row::kOffsetCodeCount] = {dacMid, kMidCode, dacUp, kUpCode, dacDown, kDownCode};
    for (size_t index = 0; index < cali_row::kOffsetCodeCount; ++index)
        StoreLe<int16_t>(row, cali_row::kOffsetCodes + 2 * index, codes[index]);
    // Taken from the rounded DAC codes, so that the ratio agrees with the codes stored in the same
    // row. With centre 2000 and up 4.01 the DAC code is 1699, and the stored gain is 301 / 75,
    // about 4.013.
    StoreLe<float>(row, cali_row::kGainUp, static_cast<float>(std::abs(dacUp - dacMid) / kCodesFromMid));
    StoreLe<float>(row, cali_row::kGainDown, static_cast<float>(std::abs(dacMid - dacDown) / kCodesFromMid));
}

}  // namespace

std::vector<uint8_t> MakeCalibrationFile(const CalTruth& truth)
{
    std::vector<uint8_t> bytes(kCaliDataBytes, 0);
    for (size_t channel = 0; channel < kCaliChannels; ++channel) {
        for (size_t row = kFirstRow; row <= kLastRow; ++row) {
            const std::span<uint8_t> rowBytes = std::span(bytes).subspan(CaliRowOffset(channel, row), kCaliRowBytes);
            // Row 2 receives the truth of range 3, as the lookup clamps to the lowest range.
            WriteRow(rowBytes, truth.At(static_cast<int>(channel), static_cast<int>(row)));
            if (row == kTemperatureRow) {
                StoreLe<float>(rowBytes, cali_row::kTempCoefficientA, kCaliRepairCoefficientA);
                StoreLe<float>(rowBytes, cali_row::kTempCoefficientB, kCaliRepairCoefficientB);
                // Both channels carry the coefficients, but only the first carries the
                // temperature.
                if (channel == 0)
                    StoreLe<float>(rowBytes, cali_row::kCalTemperature, kGeneratedCalTemperature);
            }
            // The EXT trigger centres sit in CH1's rows of the calibrated steps.
            if (channel == 0 && row >= kTemperatureRow) {
                StoreLe<uint16_t>(rowBytes, cali_row::kExtTriggerDcCells, static_cast<uint16_t>(truth.ExtCentre(false)));
                StoreLe<uint16_t>(rowBytes, cali_row::kExtTriggerAcCells, static_cast<uint16_t>(truth.ExtCentre(true)));
            }
        }
    }
    return bytes;
}

bool EnsureCalibrationFile(const std::filesystem::path& file, const CalTruth& truth, std::string& error)
{
    std::error_code failure;
    // A failed check also reads as "not there", and the steps below then report what goes wrong.
    if (std::filesystem::exists(file, failure))
        return true;
    std::filesystem::create_directories(file.parent_path(), failure);
    // The error code is tested, not the return value, which is false as well when the folder
    // already exists.
    if (failure) {
        error = "cannot create " + file.parent_path().string() + ": " + failure.message();
        return false;
    }
    const std::vector<uint8_t> bytes = MakeCalibrationFile(truth);
    return WriteFileAtomically(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                               error);
}
