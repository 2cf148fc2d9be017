#pragma once
// The analog path from an input to the ADC: the range and coupling the front-end word set,
// the offset the DAC gives through the calibration truth, ground substitution and noise.
// It also turns the trigger DAC into the EXT comparator's threshold.

#include <cstdint>
#include <optional>

#include "platform/sim/fpga/adc_chip_effects.h"
#include "platform/sim/fpga/cal_truth.h"
#include "platform/sim/fpga/fpga_front_end_decoder.h"
#include "platform/sim/fpga/fpga_serial_decoders.h"
#include "platform/sim/fpga/sim_signals.h"

inline constexpr double kCodesPerDiv = 25.0;
inline constexpr double kMidCode = 127.0;

// How one channel turns volts into codes for one capture.
struct ChannelTransfer {
    double voltsPerDiv = 0.005;
    bool dc = false;
    double offsetCodes = 0.0;
    std::optional<uint8_t> groundCode;  // grounded: a flat line at this code
    double noiseCodes = 0.0;            // standard deviation, the input's noise and the ADC's
    AdcChipEffect adc;                  // of the chip that samples the channel

    // The noiseless code, not yet rounded or clipped; AC coupling removes the signal's mean.
    double Code(double volts, double mean) const
    {
        return kMidCode + offsetCodes + CodesPerVolt() * (volts - (dc ? 0.0 : mean));
    }
    double CodesPerVolt() const { return adc.gain * kCodesPerDiv / voltsPerDiv; }
    // The one code of a grounded channel or of the ADC's mid-code test pattern.
    std::optional<double> FlatCode() const
    {
        if (groundCode)
            return *groundCode;
        return adc.midCodePattern ? std::optional(kMidCode) : std::nullopt;
    }
};

// Rounds and clips to a byte.
uint8_t ClipCode(double code);
// The code as the display and the channel comparators see it: mirrored when inverted.
double DisplayedCode(double code, bool inverted);

// Volts per division of a range index 3..16 (3 is 1 mV/div).
double RangeVoltsPerDiv(int range);

class AnalogFrontEnd {
public:
    AnalogFrontEnd(const FrontEndDecoder& frontEnd, const DacDecoder& dac, const CalTruth& truth,
                   const AdcChipsDecoder& adcChips, const AdcEffectsConfig& adcEffects)
        : frontEnd_(frontEnd), dac_(dac), truth_(truth), adcChips_(adcChips), adcEffects_(adcEffects)
    {
    }

    // Channel 0 CH1, 1 CH2.
    ChannelTransfer Transfer(const FpgaRegisterFile& registers, int channel, const SimSignal& input,
                             double adcNoiseCodes) const;
    double OffsetCodes(int channel) const;
    // Register 204's bit of the channel.
    static bool Inverted(const FpgaRegisterFile& registers, int channel);

    bool AcTriggerPath() const { return frontEnd_.Setting().acTriggerPath; }
    // The EXT comparator's threshold in volts, and its hysteresis on each side.
    double ExtThresholdVolts() const;
    double ExtHysteresisVolts() const;

    const FrontEndSetting& Setting() const { return frontEnd_.Setting(); }

private:
    int Dac(size_t channel) const { return dac_.Value(channel).value_or(0); }

    const FrontEndDecoder& frontEnd_;
    const DacDecoder& dac_;
    const CalTruth& truth_;
    const AdcChipsDecoder& adcChips_;
    const AdcEffectsConfig& adcEffects_;
};
