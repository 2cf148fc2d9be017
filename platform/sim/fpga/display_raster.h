#pragma once
// The display raster at local-bus address 0: 700 columns × 200 rows, one byte a cell, row
// after row. Each enabled channel (register 38: bit 2 CH1, bit 3 CH2) is drawn through the
// export columns and its vertical placement y = p + g·(x − p) + d (x the displayed code, p
// its byte of 212, g = 214/216 as 8.8, d = signed 218/220; grounded, y = 208's byte + d) at
// row 227 − y, as vectors joined column to column or as dots (register 118). With the zoom
// layout (130 = 1) rows 0..59 hold the main view, its codes compressed to 60 rows, and rows
// 60..199 the zoom window's view, compressed to 140 rows. A cell of one
// enabled channel holds its intensity 1..255; with both, 1..127 and bit 7 for CH2, the
// brighter winning a shared cell and CH2 a tie.
//
// Running, each read adds the frames handed over since the previous one to what persists
// (register 126: 0 only those, or the last ones while nothing new came; 1..9 decaying with
// 50 ms .. 20 s; 10 never decaying). Held,
// a read shows the memory frame alone with the registers as they are now.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/sim/fpga/frame_state_machine.h"

class ExportColumns;

// The raster rows a view's 200 codes are drawn into.
struct RowBand {
    int top;
    int rows;
};

inline constexpr int kRasterRows = 200;
inline constexpr size_t kRasterBytes = 140000;

class DisplayRaster {
public:
    DisplayRaster();

    void Clear();
    void Update(const FpgaRegisterFile& registers, const RecentFrames& handedOver,
                const std::optional<CapturedFrame>& memory, bool held, int64_t nowNs);
    void Compose(const FpgaRegisterFile& registers, std::span<uint8_t> cells) const;

private:
    void Decay(uint16_t persistence, int64_t nowNs);
    void Render(const FpgaRegisterFile& registers, const CapturedFrame& frame, bool held);
    void RenderView(const FpgaRegisterFile& registers, const ExportColumns& columns, const RowBand& band);
    void MarkRows(int channel, int column, double yLow, double yHigh, const RowBand& band);

    // Under the virtual FPGA's mutex, like every decoder's state: per channel the brightness
    // 0..1 of every cell, row after row.
    std::array<std::vector<float>, 2> layers_;
    std::optional<int64_t> lastReadNs_;
};
