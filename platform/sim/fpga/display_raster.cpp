/*
 * Keeps a brightness per cell for each channel and turns it into raster bytes on request. Update
 * ages the two layers and draws the frames handed over, or when held clears them and draws the
 * memory frame alone. Render picks the whole raster or the two zoom bands, and RenderView places
 * each column's codes and marks their rows at full brightness. Compose only reads the layers, so
 * it shows what the last Update or Clear left.
 */
#include "platform/sim/fpga/display_raster.h"

#include <algorithm>
#include <cmath>

#include "platform/fpga_registers.h"
#include "platform/sim/fpga/export_columns.h"

namespace {

constexpr double kTopCode = 227.0;
constexpr double kGainOne = 256.0;
// Half a step of the 255-level scale; an intensity below it counts as dark.
constexpr float kVisible = 0.5f / 255.0f;
constexpr uint16_t kDots = 1;
constexpr uint16_t kNeverDecays = 10;
// Persistence 1..9: the time in which a trace fades to 1/e.
constexpr std::array<double, 9> kFadeMs = {50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};

constexpr uint16_t kFineGain[] = {fpga_reg::kFineGainCh1, fpga_reg::kFineGainCh2};
constexpr uint16_t kPositionShift[] = {fpga_reg::kPositionShiftCh1, fpga_reg::kPositionShiftCh2};

// Where a channel's codes land on the raster.
struct VerticalPlacement {
    double position;
    double gain;
    double shift;
    bool inverted;
    std::optional<double> ground;

    VerticalPlacement(const FpgaRegisterFile& registers, int channel)
        : position(ChannelByte(registers[fpga_reg::kPositionCodes], channel)),
          gain(registers[kFineGain[channel]] / kGainOne),
          shift(static_cast<int16_t>(registers[kPositionShift[channel]])),
          inverted(AnalogFrontEnd::Inverted(registers, channel))
    {
        if ((registers[fpga_reg::kGroundMask] >> channel) & 1)
            ground = ChannelByte(registers[fpga_reg::kGroundLevels], channel);
    }

    double Y(double code) const
    {
        // A grounded channel skips gain and inversion but still moves with the shift.
        if (ground)
            return *ground + shift;
        // Not inverted, with p = 128, gain register 384 (1.5), x = 148 and d = 10, y = 128 + 30 +
        // 10 = 168.
        return position + gain * (DisplayedCode(code, inverted) - position) + shift;
    }
};

bool ChannelEnabled(const FpgaRegisterFile& registers, int channel)
{
    return ((registers[fpga_reg::kChannelEnable] >> (2 + channel)) & 1) != 0;
}

constexpr RowBand kWholeRaster{0, kRasterRows};
// With the zoom layout the main view shrinks to the top rows and the zoom view takes the rest.
constexpr RowBand kZoomMainBand{0, 60};
constexpr RowBand kZoomBand{60, 140};

int RowOf(double y, RowBand band)
{
    // y = 127 lies 100 below the top code: row 100 of the whole raster, row 30 of the zoom
    // layout's main band, and 60 + 70 = 130 in its zoom band. Values outside the band stick to its
    // edge row, which keeps MarkRows inside the layer.
    const double row = (kTopCode - y) * band.rows / kRasterRows;
    return band.top + static_cast<int>(std::clamp(row, 0.0, band.rows - 1.0) + 0.5);
}

// A visible intensity as a cell level of 1..top.
uint8_t Level(float intensity, float top) { return static_cast<uint8_t>(std::max(1.0f, intensity * top + 0.5f)); }

}  // namespace

DisplayRaster::DisplayRaster()
{
    for (std::vector<float>& layer : layers_)
        layer.assign(kRasterBytes, 0.0f);
}

void DisplayRaster::Clear()
{
    for (std::vector<float>& layer : layers_)
        std::fill(layer.begin(), layer.end(), 0.0f);
}

void DisplayRaster::Decay(uint16_t persistence, int64_t nowNs)
{
    if (persistence == kNeverDecays)
        return;
    // Setting 0 and values above 10 keep nothing of the old trace. The test also keeps the index
    // into kFadeMs in range.
    if (persistence == 0 || persistence > kFadeMs.size()) {
        Clear();
        return;
    }
    // The first read has no predecessor and fades nothing. Fading by elapsed time makes the result
    // independent of how often the raster is read: setting 3 (200 ms) leaves exp(−0.5) ≈ 0.61
    // after 100 ms, in one step or in two of 50 ms.
    const double elapsedMs = lastReadNs_ ? static_cast<double>(nowNs - *lastReadNs_) / 1e6 : 0.0;
    const auto factor = static_cast<float>(std::exp(-elapsedMs / kFadeMs[persistence - 1]));
    if (factor >= 1.0f)
        return;
    for (std::vector<float>& layer : layers_)
        for (float& cell : layer)
            cell = cell * factor < kVisible ? 0.0f : cell * factor;
}

void DisplayRaster::Update(const FpgaRegisterFile& registers, const RecentFrames& handedOver,
                           const std::optional<CapturedFrame>& memory, bool held, int64_t nowNs)
{
    if (held) {
        Clear();
        if (memory)
            Render(registers, *memory, true);
    } else {
        // Without persistence the last frame stays on show until a newer one replaces it: a
        // read that finds nothing new must not blank the trace.
        const uint16_t persistence = registers[fpga_reg::kPersistence];
        if (persistence != 0 || !handedOver.Empty())
            Decay(persistence, nowNs);
        for (size_t index = 0; index < handedOver.Size(); ++index)
            Render(registers, handedOver[index], false);
    }
    lastReadNs_ = nowNs;
}

void DisplayRaster::MarkRows(int channel, int column, double yLow, double yHigh, const RowBand& band)
{
    // Row numbers grow downwards, so the walk starts at yHigh's row and moves one raster line at a
    // time. yHigh must not be less than yLow, or rows can go unmarked.
    float* cell = layers_[static_cast<size_t>(channel)].data() + RowOf(yHigh, band) * kRasterColumns + column;
    for (int rows = RowOf(yLow, band) - RowOf(yHigh, band); rows >= 0; --rows, cell += kRasterColumns)
        *cell = 1.0f;
}

void DisplayRaster::Render(const FpgaRegisterFile& registers, const CapturedFrame& frame, bool held)
{
    const ExportColumns main(registers, frame, held);
    if (!ZoomLayout(registers)) {
        RenderView(registers, main, kWholeRaster);
        return;
    }
    RenderView(registers, main, kZoomMainBand);
    RenderView(registers, ExportColumns::Zoom(registers, frame), kZoomBand);
}

void DisplayRaster::RenderView(const FpgaRegisterFile& registers, const ExportColumns& columns, const RowBand& band)
{
    const bool dots = registers[fpga_reg::kDisplayFormat] == kDots;
    for (int channel = 0; channel < 2; ++channel) {
        if (!ChannelEnabled(registers, channel))
            continue;
        const VerticalPlacement placement(registers, channel);
        std::optional<CodeSpan> previous;
        for (int column = columns.First(); column <= columns.Last(); ++column) {
            const CodeSpan codes = columns.Codes(channel, column);
            const double y1 = placement.Y(codes.low);
            const double y2 = placement.Y(codes.high);
            // Inversion can make the low code the upper one, so the two ends are ordered again.
            const CodeSpan y{std::min(y1, y2), std::max(y1, y2)};
            if (dots) {
                MarkRows(channel, column, y.low, y.low, band);
                MarkRows(channel, column, y.high, y.high, band);
            } else if (previous) {
                // The segment reaches back to the previous column, so the trace is unbroken.
                MarkRows(channel, column, std::min(y.low, previous->high), std::max(y.high, previous->low), band);
            } else {
                MarkRows(channel, column, y.low, y.high, band);
            }
            // The column's own extent is kept, not the lengthened segment. After 100..110 a column
            // of 120..125 is drawn as 110..125, while one of 110..120 after 100..130 overlaps and
            // is drawn as it is.
            previous = y;
        }
    }
}

void DisplayRaster::Compose(const FpgaRegisterFile& registers, std::span<uint8_t> cells) const
{
    const bool ch1 = ChannelEnabled(registers, 0);
    const bool ch2 = ChannelEnabled(registers, 1);
    // A shorter span gets the raster's first bytes; cells past the raster are left as they were.
    const size_t count = std::min(cells.size(), kRasterBytes);
    if (!ch1 && !ch2) {
        std::fill_n(cells.begin(), count, 0);
        return;
    }
    if (!(ch1 && ch2)) {
        const float* layer = layers_[ch1 ? 0 : 1].data();
        for (size_t cell = 0; cell < count; ++cell)
            cells[cell] = layer[cell] < kVisible ? 0 : Level(layer[cell], 255.0f);
        return;
    }
    for (size_t cell = 0; cell < count; ++cell) {
        const float first = layers_[0][cell];
        const float second = layers_[1][cell];
        const uint8_t low = first < kVisible ? 0 : Level(first, 127.0f);
        const uint8_t high = second < kVisible ? 0 : Level(second, 127.0f);
        // Full brightness in both gives 127 against 127, so CH2 takes the cell with 0x80 | 127 =
        // 0xFF; at 0.5 its 64 loses and the cell is 127. Testing high for 0 keeps a cell that is
        // dark in both layers at 0 instead of 0x80.
        cells[cell] = high != 0 && high >= low ? static_cast<uint8_t>(0x80 | high) : low;
    }
}
