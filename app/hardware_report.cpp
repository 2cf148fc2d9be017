/*
 * Probes the FPGA over the register bus once, then judges and words the result without touching
 * the hardware again. The verdict and the report lines both derive from the same HardwareStatus,
 * so what is drawn agrees with what was decided.
 */
#include "app/hardware_report.h"

#include "core/fpga/fpga_bus.h"
#include "framework/draw/draw.h"
#include "platform/fpga_registers.h"

namespace {

constexpr int kEchoValue = 0xA5;

constexpr int kReportFont = 1;
constexpr int kLayer = 1;
constexpr int kBoxRow = 150;
constexpr int kBoxCol = 300;
constexpr int kBoxWidth = 200;
constexpr int kBoxHeight = 150;
constexpr uint32_t kBoxColour = 0xC70000;
constexpr uint32_t kOutlineColour = 0xFFFFFF;
constexpr uint32_t kTextColour = 0xE6E6E6;
constexpr int kTextCol = 310;

// A negative result counts as a failed read. Kept as a plain int, -1 would have every bit set and
// pass the bit tests.
std::optional<int> Read(FpgaBus& bus, uint16_t reg)
{
    const int value = bus.ReadReg(reg);
    return value < 0 ? std::nullopt : std::optional<int>(value);
}

// An empty reading compares unequal to the failure state, so a failed read alone is not reported
// as a failed self-reset.
bool SelfResetFailed(const HardwareStatus& status) { return status.selfReset == fpga_reg::kSelfResetState; }

// A status register that could not be read reports its bits as clear.
bool ClockBitSet(const HardwareStatus& status, int bit) { return status.clocks && (*status.clocks & bit) != 0; }

}  // namespace

HardwareStatus ReadHardwareStatus(FpgaBus& bus)
{
    HardwareStatus status;
    status.selfReset = Read(bus, fpga_reg::kSystemState);
    status.clocks = Read(bus, fpga_reg::kStatus);
    bus.WriteReg(fpga_reg::kEcho, kEchoValue);
    // The write has to come first. An empty optional never equals kEchoValue, so a failed read
    // also gives false.
    status.echoOk = Read(bus, fpga_reg::kEchoBack) == kEchoValue;
    return status;
}

bool HardwareOk(const HardwareStatus& status)
{
    // With PLL at bit 2 and DDR at bit 3, a status of 0x0C passes both clock tests, while 0x04
    // fails on DDR.
    return !SelfResetFailed(status) && status.echoOk && ClockBitSet(status, fpga_reg::kStatusPllLocked) &&
           ClockBitSet(status, fpga_reg::kStatusDdrReady);
}

std::vector<ReportLine> HardwareReportLines(const HardwareStatus& status)
{
    std::vector<ReportLine> lines = {
        {155, "          Hardware Detect"},
        {175, status.echoOk ? "Read FPGA REG : OK" : "Read FPGA REG : Err"},
        {195, "ADC1:  Skip"},
        {215, "ADC2:  Skip"},
        {235, ClockBitSet(status, fpga_reg::kStatusPllLocked) ? "PLL:  OK" : "PLL:  Error!"},
        {255, ClockBitSet(status, fpga_reg::kStatusDdrReady) ? "DDR:  OK" : "DDR:  Error!"},
    };
    // Row 275 still fits the box, which runs from row 150 to 300.
    if (SelfResetFailed(status))
        lines.push_back({275, "FPGA SelfReset :  Fail !"});
    return lines;
}

void DrawHardwareReport(Draw& drawer, const HardwareStatus& status)
{
    drawer.SelectFont(kReportFont);
    drawer.FillRect(kBoxRow, kBoxCol, kBoxWidth, kBoxHeight, kBoxColour, kLayer);
    drawer.DrawRect(kBoxRow, kBoxCol, kBoxWidth, kBoxHeight, kOutlineColour, kLayer);
    for (const ReportLine& line : HardwareReportLines(status))
        drawer.DrawText(line.row, kTextCol, line.text, kTextColour, kLayer);
}
