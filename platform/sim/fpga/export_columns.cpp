/*
 * Turns the export or zoom registers and a captured frame into the codes each display column
 * shows. The constructor and Zoom set up the same values (start, step or pixels per sample, column
 * range), after which Codes gives a column's lowest and highest code and Code a single one. Both
 * either interpolate between two samples or work from the samples Addresses assigns to the column.
 */
#include "platform/sim/fpga/export_columns.h"

#include <algorithm>
#include <cmath>

#include "platform/fpga_registers.h"
#include "platform/sim/fpga/fpga_state_text.h"

namespace {

constexpr int kNoColumn = 700;
constexpr double kDotFractions = 16.0;
// Up to this many samples a column's codes are the samples' own.
constexpr int64_t kExactSamples = 4;
// A wider column is searched for ADC jumps in this many of its first samples.
constexpr int64_t kJumpProbes = 64;
constexpr int64_t kVirtualCentre = 35'000'000;

// A step word: whole samples in bits 4 and up, tenths in bits 0..3.
double StepOf(uint32_t word) { return (word >> 4) + (word & 0xF) / 10.0; }

// The zoom window's first record address, from its virtual start sample.
int64_t ZoomStartAddress(const FpgaRegisterFile& registers)
{
    const TimeBase timeBase = DecodeTimeBase(registers);
    const int64_t start = RegisterPair32(registers, fpga_reg::kZoomStartLow);
    // The virtual centre stands for address depth/2 − pre: with depth 7000 and pre 1000, a start
    // of 35,000,000 becomes address 2500.
    return start - (kVirtualCentre - timeBase.depth / 2 + timeBase.pre);
}

}  // namespace

bool ZoomLayout(const FpgaRegisterFile& registers) { return registers[fpga_reg::kZoomOrXy] == kZoomLayout; }

std::string DescribeZoomWindow(const FpgaRegisterFile& registers)
{
    if (!ZoomLayout(registers))
        return "off";
    const std::string columns =
        std::to_string(registers[fpga_reg::kZoomFirstColumn]) + ".." + std::to_string(registers[fpga_reg::kZoomLastColumn]);
    const std::string start = "start " + std::to_string(ZoomStartAddress(registers));
    if (registers[fpga_reg::kZoomInterpolate] == 1)
        return start + " pixels_per_sample " + std::to_string(registers[fpga_reg::kZoomPixelsPerSample]) + " columns " + columns;
    return start + " step " + StateNumber(StepOf(RegisterPair32(registers, fpga_reg::kZoomStepLow))) + " columns " + columns;
}

ExportColumns ExportColumns::Zoom(const FpgaRegisterFile& registers, const CapturedFrame& frame)
{
    ExportColumns columns(frame);
    columns.interpolating_ = registers[fpga_reg::kZoomInterpolate] == 1;
    // The zoom start is a record address whether or not the frame is held, so addressesPerUnit_ is
    // left at its default.
    columns.start_ = static_cast<double>(ZoomStartAddress(registers));
    if (columns.interpolating_) {
        columns.pixelPhase_ = static_cast<int16_t>(registers[fpga_reg::kZoomFine]);
        // At least 1, since InterpolatedCode divides by it.
        columns.pixelsPerSample_ = std::max<uint16_t>(registers[fpga_reg::kZoomPixelsPerSample], 1);
    } else {
        // A step word of 0x25 is 2 + 5/10 = 2.5 samples a column.
        columns.dots_ = StepOf(RegisterPair32(registers, fpga_reg::kZoomStepLow));
    }
    const int first = registers[fpga_reg::kZoomFirstColumn];
    // A first column of 700 or more leaves the range at the class's defaults. The last column is
    // capped to stay within the raster.
    if (first < kNoColumn) {
        columns.first_ = first;
        columns.last_ = std::min<int>(registers[fpga_reg::kZoomLastColumn], kRasterColumns - 1);
    }
    return columns;
}

ExportColumns::ExportColumns(const FpgaRegisterFile& registers, const CapturedFrame& frame, bool held) : frame_(frame)
{
    using namespace fpga_reg;
    interpolating_ = registers[kInterpolate] == 1;
    // Held, positions count samples; running, they count nanoseconds: at 4 ns a sample, position
    // 400 is address 100.
    addressesPerUnit_ = held ? 1.0 : 1.0 / static_cast<double>(frame.timeBase.tsNs);
    const int32_t start = SignedRegisterPair32(registers, kExportStartLow);
    if (interpolating_) {
        start_ = 2.0 * start + 3.0;
        pixelPhase_ = registers[kFineExportOffset];
        pixelsPerSample_ = std::max<uint16_t>(registers[kPixelsPerSample], 1);
    } else {
        start_ = start;
        // The pair counts sixteenths: 24 is 1.5 units a column.
        dots_ = RegisterPair32(registers, kPixelDotsLow) / kDotFractions;
    }
    const int first = registers[kStartPixel];
    if (first < kNoColumn) {
        first_ = first;
        last_ = std::min<int>(registers[kEndPixel], kRasterColumns - 1);
    }
}

void ExportColumns::Addresses(int column, int64_t& first, int64_t& end) const
{
    const double low = (start_ + column * dots_) * addressesPerUnit_;
    const double high = (start_ + (column + 1) * dots_) * addressesPerUnit_;
    // Rounding both edges up gives neighbouring columns adjoining ranges, with no sample shared or
    // lost: from start 0 at 2.5 samples a column, column 0 takes 0..2 and column 1 takes 3 and 4.
    first = static_cast<int64_t>(std::ceil(low));
    end = static_cast<int64_t>(std::ceil(high));
    // Fewer samples than columns: a column shows the sample it falls on.
    if (end <= first) {
        // From start 0 at 0.25 samples a column, column 1 spans 0.25..0.5, holds no whole address
        // and shows sample 0.
        first = static_cast<int64_t>(std::floor(low));
        end = first + 1;
    }
}

double ExportColumns::InterpolatedCode(int channel, int column) const
{
    const double position = (start_ + (pixelPhase_ + column) / pixelsPerSample_) * addressesPerUnit_;
    // Floor, unlike truncation, keeps the fraction from going negative at addresses before 0. At
    // 10 pixels a sample from start 0, column 25 lies at 2.5 when held, so codes 100 and 110 give
    // 105.
    const auto before = static_cast<int64_t>(std::floor(position));
    const double fraction = position - static_cast<double>(before);
    const double first = frame_.Code(channel, before);
    return first + (frame_.Code(channel, before + 1) - first) * fraction;
}

CodeSpan ExportColumns::Codes(int channel, int column) const
{
    if (interpolating_) {
        const double code = InterpolatedCode(channel, column);
        return {code, code};
    }
    int64_t first = 0;
    int64_t end = 0;
    Addresses(column, first, end);
    if (end - first <= kExactSamples) {
        // Starts inside out so that the first sample sets both ends.
        CodeSpan span{255.0, 0.0};
        for (int64_t address = first; address < end; ++address) {
            const double code = frame_.Code(channel, address);
            span = {std::min(span.low, code), std::max(span.high, code)};
        }
        return span;
    }
    const int64_t firstNs = frame_.InstantOf(first);
    // A wide column is not computed sample by sample: its span comes from the waveform, and its
    // noise from one spread drawn for the column's first instant.
    CodeSpan span = frame_.NoiselessSpan(channel, firstNs, frame_.InstantOf(end - 1));
    const ChannelTransfer& transfer = frame_.channels[static_cast<size_t>(channel)];
    if (transfer.noiseCodes > 0 && !transfer.FlatCode()) {
        const auto [smallest, largest] = frame_.noise[static_cast<size_t>(channel)].DrawSpread(firstNs);
        span.low += transfer.noiseCodes * smallest;
        span.high += transfer.noiseCodes * largest;
    }
    if (transfer.adc.flyLines) {
        for (int64_t address = first; address < std::min(end, first + kJumpProbes); ++address) {
            if (const std::optional<uint8_t> jump = frame_.JumpAt(channel, frame_.InstantOf(address)))
                span = {std::min<double>(span.low, *jump), std::max<double>(span.high, *jump)};
        }
    }
    // Clipped last, since the noise can push the span past what a code can hold.
    return {static_cast<double>(ClipCode(span.low)), static_cast<double>(ClipCode(span.high))};
}

uint8_t ExportColumns::Code(int channel, int column) const
{
    if (interpolating_)
        return ClipCode(InterpolatedCode(channel, column));
    int64_t first = 0;
    int64_t end = 0;
    Addresses(column, first, end);
    // The first sample stands for the whole column, so a peak later in it shows up only in Codes.
    return frame_.Code(channel, first);
}
