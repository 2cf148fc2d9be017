/*
 * Answers health and identity reads from fixed values and the echo register, and turns
 * control-register writes into a state for others to read. Edges are counted and levels are
 * copied, so a reader of that state notices a new restart by comparing the count with the one it
 * saw before.
 */
#include "platform/sim/fpga/fpga_core_decoders.h"

#include <cstdio>

#include "platform/fpga_registers.h"

namespace {

std::string Hex(uint16_t value)
{
    // The prefix, four digits and the terminator take 7 bytes; a 16-bit value cannot need more.
    char text[8];
    std::snprintf(text, sizeof(text), "0x%04X", value);
    return text;
}

// A bool converts to uint32_t, so flags print as 0 or 1.
std::string Line(const char* name, uint32_t value) { return std::string(name) + " " + std::to_string(value); }

}  // namespace

std::optional<uint16_t> FpgaHealthDecoder::ReadStatus(const FpgaRegisterFile& registers, uint16_t reg)
{
    switch (reg) {
    case fpga_reg::kStatus:
        return fpga_reg::kStatusPllLocked | fpga_reg::kStatusDdrReady;
    case fpga_reg::kEchoBack:
        return registers[fpga_reg::kEcho];
    case fpga_reg::kFpgaVersion:
        return version_.version;
    case fpga_reg::kFpgaBuild:
        return version_.build;
    default:
        return std::nullopt;
    }
}

void FpgaHealthDecoder::AppendState(const FpgaRegisterFile& registers, std::vector<std::string>& lines) const
{
    lines.push_back("echo " + Hex(registers[fpga_reg::kEcho]));
    lines.push_back("version " + Hex(version_.version));
    lines.push_back("build " + std::to_string(version_.build));
}

void AcquisitionControlDecoder::OnWrite(const FpgaRegisterFile& registers, uint16_t reg, uint16_t previous)
{
    const uint16_t value = registers[reg];
    switch (reg) {
    case fpga_reg::kRestart:
        // Writing 1 over 1, or going back to 0, does not count as a restart.
        if (previous == 0 && value != 0)
            ++state_.restarts;
        break;
    case fpga_reg::kHold:
        // Follows the level, so repeating a write changes nothing.
        state_.hold = value != 0;
        break;
    case fpga_reg::kSweep:
        state_.waitForTrigger = (value & 0x1) != 0;
        state_.singleFrame = (value & 0x2) != 0;
        break;
    case fpga_reg::kReadLatch:
        // The same edge on which FifoReadout latches its stream; here it is just counted.
        if (previous != 0 && value == 0)
            ++state_.readLatchReleases;
        break;
    case fpga_reg::kFrameDump:
        state_.frameDump = value != 0;
        break;
    default:
        break;
    }
}

void AcquisitionControlDecoder::AppendState(const FpgaRegisterFile&, std::vector<std::string>& lines) const
{
    lines.push_back(Line("restarts", state_.restarts));
    lines.push_back(Line("hold", state_.hold));
    lines.push_back(Line("wait_for_trigger", state_.waitForTrigger));
    lines.push_back(Line("single_frame", state_.singleFrame));
    lines.push_back(Line("read_latch_releases", state_.readLatchReleases));
    lines.push_back(Line("frame_dump", state_.frameDump));
}
