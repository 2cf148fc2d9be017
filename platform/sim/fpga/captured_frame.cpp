/*
 * Computes codes on demand from a frame's waveforms, transfer settings and noise sources. CodeAt
 * gives the value at an instant and Code clips it for a record address, while NoiselessSpan and
 * RecordExtremes bound whole stretches from the waveform's extremes instead of going through the
 * samples.
 */
#include "platform/sim/fpga/captured_frame.h"

#include <algorithm>
#include <cmath>

double CapturedFrame::CodeAt(int channel, int64_t instantNs) const
{
    const ChannelTransfer& transfer = channels[static_cast<size_t>(channel)];
    // Ground substitution happens in the FPGA, after the ADC's jumps.
    if (transfer.groundCode)
        return *transfer.groundCode;
    // A jump replaces the whole code, so it is tested before the flat code and takes no noise.
    if (const std::optional<uint8_t> jump = JumpAt(channel, instantNs))
        return *jump;
    if (const std::optional<double> flat = transfer.FlatCode())
        return *flat;
    const Waveform& input = inputs[static_cast<size_t>(channel)];
    double code = transfer.Code(input.Value(instantNs), input.Mean());
    if (transfer.noiseCodes > 0)
        code += transfer.noiseCodes * noise[static_cast<size_t>(channel)].Gaussian(instantNs);
    return code;
}

uint8_t CapturedFrame::Code(int channel, int64_t address) const { return ClipCode(CodeAt(channel, InstantOf(address))); }

std::optional<uint8_t> CapturedFrame::JumpAt(int channel, int64_t instantNs) const
{
    const ChannelTransfer& transfer = channels[static_cast<size_t>(channel)];
    // Grounding is tested here too, because JumpAt is also called without going through CodeAt.
    if (!transfer.adc.flyLines || transfer.groundCode)
        return std::nullopt;
    return noise[static_cast<size_t>(channel)].Jump(instantNs, kFlyLinePeriod);
}

CodeSpan CapturedFrame::NoiselessSpan(int channel, SimTime from, SimTime to) const
{
    const ChannelTransfer& transfer = channels[static_cast<size_t>(channel)];
    if (const std::optional<double> flat = transfer.FlatCode())
        return {*flat, *flat};
    const Waveform& input = inputs[static_cast<size_t>(channel)];
    const UnitRange unit = input.UnitExtremes(from, to);
    // The code rises with the volts, which rise with u.
    return {transfer.Code(input.Base() + input.Scale() * unit.low, input.Mean()),
            transfer.Code(input.Base() + input.Scale() * unit.high, input.Mean())};
}

CodeSpan CapturedFrame::RecordExtremes(int channel) const
{
    // An empty record would put its last address before the first; the range then shrinks to the
    // first address.
    const int64_t last = std::max(timeBase.FirstAddress(), timeBase.EndAddress() - 1);
    CodeSpan span = NoiselessSpan(channel, InstantOf(timeBase.FirstAddress()), InstantOf(last));
    // Noise of 0.4 codes gives ⌈1.2⌉ = 2 codes on each side. A flat code gets no margin, as CodeAt
    // adds no noise to it either.
    const double margin = std::ceil(3.0 * channels[static_cast<size_t>(channel)].noiseCodes);
    if (!channels[static_cast<size_t>(channel)].FlatCode()) {
        span.low -= margin;
        span.high += margin;
    }
    return {static_cast<double>(ClipCode(span.low)), static_cast<double>(ClipCode(span.high))};
}
