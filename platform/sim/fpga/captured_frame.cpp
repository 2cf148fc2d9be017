#include "platform/sim/fpga/captured_frame.h"

#include <algorithm>
#include <cmath>

std::optional<double> CapturedFrame::FixedCodeAt(int channel, int64_t instantNs) const
{
    const ChannelTransfer& transfer = channels[static_cast<size_t>(channel)];
    // Ground substitution happens in the FPGA, after the ADC's jumps.
    if (transfer.groundCode)
        return *transfer.groundCode;
    if (const std::optional<uint8_t> jump = JumpAt(channel, instantNs))
        return *jump;
    return transfer.FlatCode();
}

double CapturedFrame::WithNoise(int channel, int64_t instantNs, double code) const
{
    const ChannelTransfer& transfer = channels[static_cast<size_t>(channel)];
    if (transfer.noiseCodes > 0)
        code += transfer.noiseCodes * noise[static_cast<size_t>(channel)].Gaussian(instantNs);
    return code;
}

double CapturedFrame::CodeAt(int channel, int64_t instantNs) const
{
    if (const std::optional<double> fixed = FixedCodeAt(channel, instantNs))
        return *fixed;
    const Waveform& input = inputs[static_cast<size_t>(channel)];
    return WithNoise(channel, instantNs, channels[static_cast<size_t>(channel)].Code(input.Value(instantNs), input.Mean()));
}

uint8_t CapturedFrame::Code(int channel, int64_t address) const
{
    const int64_t instantNs = InstantOf(address);
    if (!timeBase.peakDetect)
        return ClipCode(CodeAt(channel, instantNs));
    if (const std::optional<double> fixed = FixedCodeAt(channel, instantNs))
        return ClipCode(*fixed);
    // A pair starts at an even address: its low sample, then its high one.
    const int64_t pairStart = address - (address & 1);
    const CodeSpan span = NoiselessSpan(channel, InstantOf(pairStart), InstantOf(pairStart) + timeBase.IntervalNs() - 1);
    return ClipCode(WithNoise(channel, instantNs, (address & 1) != 0 ? span.high : span.low));
}

std::optional<uint8_t> CapturedFrame::JumpAt(int channel, int64_t instantNs) const
{
    const ChannelTransfer& transfer = channels[static_cast<size_t>(channel)];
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
    const int64_t last = std::max(timeBase.FirstAddress(), timeBase.EndAddress() - 1);
    CodeSpan span = NoiselessSpan(channel, InstantOf(timeBase.FirstAddress()), InstantOf(last));
    const double margin = std::ceil(3.0 * channels[static_cast<size_t>(channel)].noiseCodes);
    if (!channels[static_cast<size_t>(channel)].FlatCode()) {
        span.low -= margin;
        span.high += margin;
    }
    return {static_cast<double>(ClipCode(span.low)), static_cast<double>(ClipCode(span.high))};
}
