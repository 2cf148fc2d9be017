/*
 * Works out how a channel's volts become ADC codes, and where the EXT comparator switches, from
 * the decoded front-end setting, the DAC values and the calibration truth. Transfer gathers range,
 * coupling, offset, chip effect, grounding and noise into one ChannelTransfer, which then does the
 * conversion itself. Nothing is cached, so a result holds only for the settings at the time of the
 * call.
 */
#include "platform/sim/fpga/analog_front_end.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/fpga_registers.h"

namespace {

// The size follows the range limits. An entry left out would become 0 V/div, by which
// CodesPerVolt() divides.
constexpr std::array<double, kLastCalRange - kFirstCalRange + 1> kVoltsPerDiv = {
    1e-3, 2e-3, 5e-3, 10e-3, 20e-3, 50e-3, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0,
};

constexpr double kExtVoltsPerDacStep = 3.75e-3;
constexpr size_t kExtTriggerDac = 2;

}  // namespace

uint8_t ClipCode(double code)
{
    // Clipped first, so adding a half and truncating rounds like lround.
    return static_cast<uint8_t>(std::clamp(code, 0.0, 255.0) + 0.5);
}

// Mirrors about 127.5, so the mid code 127 becomes 128.
double DisplayedCode(double code, bool inverted) { return inverted ? 255.0 - code : code; }

double RangeVoltsPerDiv(int range)
{
    // An index outside the table takes the nearest end: 0 reads as 1 mV/div.
    return kVoltsPerDiv[static_cast<size_t>(std::clamp(range, kFirstCalRange, kLastCalRange) - kFirstCalRange)];
}

ChannelTransfer AnalogFrontEnd::Transfer(const FpgaRegisterFile& registers, int channel, const SimSignal& input,
                                         double adcNoiseCodes) const
{
    const ChannelFrontEnd& setting = frontEnd_.Setting().channels[static_cast<size_t>(channel)];
    ChannelTransfer transfer;
    transfer.voltsPerDiv = RangeVoltsPerDiv(setting.range);
    transfer.dc = setting.dc;
    transfer.offsetCodes = OffsetCodes(channel);
    transfer.adc = AdcEffectOf(adcChips_, static_cast<size_t>(channel), adcEffects_);
    if ((registers[fpga_reg::kGroundMask] >> channel) & 1)
        transfer.groundCode = ChannelByte(registers[fpga_reg::kGroundLevels], channel);
    // CodesPerVolt() uses voltsPerDiv and the chip's gain, so both must be set before this line.
    const double inputNoise = input.shape == SignalShape::Off ? 0.0 : input.noise * transfer.CodesPerVolt();
    // Independent noises add as squares: 3 and 4 codes make 5.
    transfer.noiseCodes = std::hypot(inputNoise, adcNoiseCodes);
    return transfer;
}

double AnalogFrontEnd::OffsetCodes(int channel) const
{
    return truth_.OffsetCodes(channel, frontEnd_.Setting().channels[static_cast<size_t>(channel)].range,
                              Dac(static_cast<size_t>(channel)));
}

bool AnalogFrontEnd::Inverted(const FpgaRegisterFile& registers, int channel)
{
    return ((registers[fpga_reg::kInvert] >> channel) & 1) != 0;
}

double AnalogFrontEnd::ExtThresholdVolts() const
{
    // 100 steps above the centre make 0.375 V. The centre depends on the trigger path's coupling.
    return (Dac(kExtTriggerDac) - truth_.ExtCentre(AcTriggerPath())) * kExtVoltsPerDacStep;
}

double AnalogFrontEnd::ExtHysteresisVolts() const { return truth_.ExtHysteresis() * kExtVoltsPerDacStep; }
