/*
 * Turns hardware accumulators into voltages without seeing a single sample. RunDvm reads count,
 * sum and square sum for each of two channels, derives the mean and two second moments from them,
 * and stores three results per channel in the engine's DVM slots. GetDvmValue hands out the split
 * value of one slot, and DvmPrefixFactor gives the factor for its prefix code.
 */
#include "measure/engine/measure_dvm.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/fpga_registers.h"

namespace {

constexpr double kCodesPerDivision = 25.0;
// The FPGA halves the input at this volts/div index, so each code counts twice.
constexpr int16_t kHalvedScaleIndex = 2;

struct Accumulators {
    double count = 0.0;
    double sum = 0.0;
    double squareSum = 0.0;
};

// Channel 1 with mode 2 gives 1 * 3 + 2 = 5, the last of the six slots.
size_t DvmSlot(int channel, int mode) { return static_cast<size_t>(channel * dvm_mode::kCount + mode); }

// `pieces` 16-bit registers from `first`, two numbers apart, low first; nothing when one fails.
std::optional<double> ReadWide(const DvmRegisterRead& read, uint16_t first, int pieces)
{
    uint64_t value = 0;
    for (int piece = 0; piece < pieces; ++piece) {
        const int word = read(static_cast<uint16_t>(first + 2 * piece));
        if (word < 0)
            return std::nullopt;
        // Words 0x0001 and 0x0002 give 0x20001, or 131073. Three words make at most 48 bits, which
        // a double holds exactly.
        value |= static_cast<uint64_t>(word & 0xFFFF) << (16 * piece);
    }
    return static_cast<double>(value);
}

std::optional<Accumulators> ReadAccumulators(const DvmRegisterRead& read, int channel)
{
    const auto offset = static_cast<uint16_t>(channel * fpga_reg::kDvmChannelStride);
    const std::optional<double> squares = ReadWide(read, fpga_reg::kDvmSquareSum + offset, 3);
    const std::optional<double> count = ReadWide(read, fpga_reg::kDvmCount + offset, 2);
    const std::optional<double> sum = ReadWide(read, fpga_reg::kDvmSum + offset, 3);
    if (!squares || !count || !sum)
        return std::nullopt;
    return Accumulators{*count, *sum, *squares};
}

void SetInvalid(MeasureEngine& engine, int channel)
{
    // Only the states change; dvmValues keeps the last voltages.
    for (int mode = 0; mode < dvm_mode::kCount; ++mode)
        engine.dvmSlots[DvmSlot(channel, mode)].state = kSlotInvalid;
}

void Store(MeasureEngine& engine, int channel, int mode, double volts)
{
    const size_t slot = DvmSlot(channel, mode);
    engine.dvmValues[slot] = volts;
    engine.dvmSlots[slot] = ValidSlot(UnitFamily::kVolts, static_cast<float>(volts));
}

// Rounding can leave a second moment a hair below zero; it is zero then.
double RootOfMoment(double moment) { return std::sqrt(std::max(moment, 0.0)); }

}  // namespace

void ResetDvm(MeasureEngine& engine)
{
    for (MeasureSlot& slot : engine.dvmSlots)
        slot.state = kSlotInvalid;
}

int RunDvm(MeasureEngine& engine, bool dvmOn, const std::array<DvmChannelScale, 2>& scales,
           const DvmRegisterRead& read)
{
    if (!dvmOn) {
        ResetDvm(engine);
        return -1;
    }
    for (int channel = 0; channel < 2; ++channel) {
        const DvmChannelScale& scale = scales[static_cast<size_t>(channel)];
        // At 1 V per division a code is worth 1 / 25 = 0.04 V, and 0.08 V at the halved index.
        double voltsPerCode = static_cast<double>(scale.realScale) / kCodesPerDivision;
        if (scale.scaleIndex == kHalvedScaleIndex)
            voltsPerCode *= 2.0;
        const std::optional<Accumulators> acc = ReadAccumulators(read, channel);
        if (!acc) {
            SetInvalid(engine, channel);
            continue;
        }
        // Dividing by this count would fail, so the run ends here. The reset also drops what
        // channel 0 stored earlier in the same run.
        if (acc->count == 0.0) {
            ResetDvm(engine);
            return -1;
        }
        const double n = acc->count;
        const double p = scale.position;
        const double mean = acc->sum / n;
        // The sum of (x - p) squared, expanded so that the accumulators suffice. Samples 3 and 5
        // have sum 8 and square sum 34; with p = 1 this gives 34 - 16 + 2 = 20, a moment of 10.
        // Around their mean of 4 the next line gives 34 - 64 + 32 = 2, a moment of 1.
        const double dcAc = acc->squareSum - 2.0 * p * acc->sum + n * p * p;
        const double ac = acc->squareSum - 2.0 * mean * acc->sum + n * mean * mean;
        Store(engine, channel, dvm_mode::kDc, (mean - p) * voltsPerCode);
        Store(engine, channel, dvm_mode::kDcAcRms, voltsPerCode * RootOfMoment(dcAc / n));
        Store(engine, channel, dvm_mode::kAcRms, voltsPerCode * RootOfMoment(ac / n));
    }
    // Also reached when a channel could not be read, so 0 does not promise valid slots;
    // GetDvmValue checks each one.
    return 0;
}

int GetDvmValue(const MeasureEngine& engine, int channel, int mode, ScaledValue* out)
{
    if (out == nullptr || channel < 0 || channel > 1 || mode < 0 || mode >= dvm_mode::kCount)
        return -1;
    const MeasureSlot& slot = engine.dvmSlots[DvmSlot(channel, mode)];
    if (!IsValid(slot))
        return -1;
    *out = slot.scaled;
    return 0;
}

double DvmPrefixFactor(uint16_t code)
{
    constexpr std::array<double, 5> kFactors{1e-6, 1e-3, 1.0, 1e3, 1e6};
    const size_t prefix = code & 0xFFu;
    return prefix < kFactors.size() ? kFactors[prefix] : 1.0;
}
