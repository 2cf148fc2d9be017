// The hardware detection report: the lines and the halt for each outcome, and what the
// virtual FPGA's status registers make of it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/hardware_report.h"
#include "support/fpga_sequences_rig.h"

namespace {

// The expected lines are the whole report in display order, heading included.
struct ReportCase {
    HardwareStatus status;
    bool ok;
    std::vector<std::string> lines;
};

TEST(HardwareReport, EveryFailureHaltsAndNamesItsLine)
{
    const std::string ok = "Read FPGA REG : OK";
    const std::string head = "          Hardware Detect";
    // In the second status value, bit 2 reports the PLL and bit 3 the DDR: 0x0C passes both, 0x08
    // fails the PLL and 0x04 fails the DDR. A first value of 0x101 adds a seventh line, which a
    // normal report leaves out. Missing values count as PLL and DDR errors but do not add that
    // line.
    const ReportCase cases[] = {
        {{0x0, 0x0C, true}, true, {head, ok, "ADC1:  Skip", "ADC2:  Skip", "PLL:  OK", "DDR:  OK"}},
        {{0x0, 0x08, true}, false, {head, ok, "ADC1:  Skip", "ADC2:  Skip", "PLL:  Error!", "DDR:  OK"}},
        {{0x0, 0x04, true}, false, {head, ok, "ADC1:  Skip", "ADC2:  Skip", "PLL:  OK", "DDR:  Error!"}},
        {{0x0, 0x0C, false}, false, {head, "Read FPGA REG : Err", "ADC1:  Skip", "ADC2:  Skip", "PLL:  OK", "DDR:  OK"}},
        {{0x101, 0x0C, true},
         false,
         {head, ok, "ADC1:  Skip", "ADC2:  Skip", "PLL:  OK", "DDR:  OK", "FPGA SelfReset :  Fail !"}},
        {{std::nullopt, std::nullopt, false},
         false,
         {head, "Read FPGA REG : Err", "ADC1:  Skip", "ADC2:  Skip", "PLL:  Error!", "DDR:  Error!"}},
    };
    for (const ReportCase& c : cases) {
        EXPECT_EQ(HardwareOk(c.status), c.ok);
        std::vector<std::string> texts;
        // Starts one step above the first line, because the loop adds 20 before comparing: rows
        // run 155, 175 and so on, to 255 for six lines and 275 for seven.
        int row = 135;
        for (const ReportLine& line : HardwareReportLines(c.status)) {
            EXPECT_EQ(line.row, row += 20) << line.text;
            texts.emplace_back(line.text);
        }
        EXPECT_EQ(texts, c.lines);
    }
}

TEST(HardwareReport, TheVirtualFpgaPassesWhenHealthyAndFailsOnEachFault)
{
    struct Case {
        std::optional<FpgaFault> fault;
        bool ok;
        bool echoOk;
    };
    // The echo result separates the faults: it fails for a mismatch or an unconfigured FPGA, but
    // holds for PLL, DDR and self-reset faults, which must be caught by the other status values.
    const Case cases[] = {
        {std::nullopt, true, true},
        {FpgaFault::PllUnlocked, false, true},
        {FpgaFault::DdrNotReady, false, true},
        {FpgaFault::EchoMismatch, false, false},
        {FpgaFault::SelfReset, false, true},
        {FpgaFault::NotConfigured, false, false},
    };
    for (const Case& c : cases) {
        // A new rig for each case keeps one fault from carrying over into the next.
        FpgaSequencesRig rig;
        if (c.fault)
            rig.fpga.SetFault(*c.fault);
        const HardwareStatus status = ReadHardwareStatus(rig.bus);
        EXPECT_EQ(HardwareOk(status), c.ok) << (c.fault ? FpgaFaultName(*c.fault) : "healthy");
        EXPECT_EQ(status.echoOk, c.echoOk) << (c.fault ? FpgaFaultName(*c.fault) : "healthy");
    }
}

}  // namespace
