#pragma once
// The hardware detection report of start-up: the FPGA's self-reset, PLL and DDR status and a
// register echo test, drawn as a box on layer 1.

#include <optional>
#include <vector>

class Draw;
class FpgaBus;

struct HardwareStatus {
    std::optional<int> selfReset;  // register 0x334; none when the read failed
    std::optional<int> clocks;     // register 0x300: bit 2 PLL locked, bit 3 DDR ready
    bool echoOk = false;           // 0xA5 written to register 8 came back from 0x30C
};

HardwareStatus ReadHardwareStatus(FpgaBus& bus);
struct ReportLine {
    int row;
    const char* text;
};

// Start-up halts unless this holds.
bool HardwareOk(const HardwareStatus& status);
// The report's lines, top to bottom.
std::vector<ReportLine> HardwareReportLines(const HardwareStatus& status);
void DrawHardwareReport(Draw& drawer, const HardwareStatus& status);
