#pragma once
// Which part of a frame each of the 700 display columns shows, as the export registers say.
// Columns 164..166 hold data (700: none). Not interpolating, column c covers addresses
// [s + c·d, s + (c+1)·d) with s = signed 140|142 << 16 and d = (132|134 << 16) / 16;
// interpolating (232 = 1), column c shows sample 2w + 3 + (f + c) / i (w = signed 140|142
// << 16, f = 244, i = 236), joined linearly. A running frame's export counts 1 ns ADC
// samples, a held one's record samples.

#include <cstdint>
#include <string>

#include "platform/sim/fpga/captured_frame.h"

inline constexpr int kRasterColumns = 700;

// The zoom view of the raster (130 = 1) reads the zoom window instead: columns 168..178,
// column c covering record addresses from z + c·e, e = 136|138 << 16 as a step word (whole
// samples · 16 + tenths) and z = the window start of 144|146 << 16 moved from the virtual
// record (centre 35,000,000) to the reference point: start − (35,000,000 − depth/2 + pre).
// Interpolating (234 = 1), column c shows sample z + (c + f) / p (p = 238, f = signed 246),
// joined linearly.
inline constexpr uint16_t kZoomLayout = 1;
bool ZoomLayout(const FpgaRegisterFile& registers);
// The zoom window's first address and step (or pixels per sample), for the state lines.
std::string DescribeZoomWindow(const FpgaRegisterFile& registers);

class ExportColumns {
public:
    ExportColumns(const FpgaRegisterFile& registers, const CapturedFrame& frame, bool held);
    static ExportColumns Zoom(const FpgaRegisterFile& registers, const CapturedFrame& frame);

    // Columns with data, inclusive; First() > Last() when none has any.
    int First() const { return first_; }
    int Last() const { return last_; }
    // The smallest and largest raw code behind a column (equal when interpolating): closed
    // form over its span plus a few noise draws once it covers more than a handful of samples.
    CodeSpan Codes(int channel, int column) const;
    // The one code that stands for a column in a block read.
    uint8_t Code(int channel, int column) const;

private:
    explicit ExportColumns(const CapturedFrame& frame) : frame_(frame) {}

    // Not interpolating: the record addresses [first, end) behind a column.
    void Addresses(int column, int64_t& first, int64_t& end) const;
    double InterpolatedCode(int channel, int column) const;

    const CapturedFrame& frame_;
    bool interpolating_ = false;
    double addressesPerUnit_ = 1.0;
    double start_ = 0.0;
    double dots_ = 1.0;
    double pixelPhase_ = 0.0;
    double pixelsPerSample_ = 1.0;
    int first_ = 0;
    int last_ = -1;
};
