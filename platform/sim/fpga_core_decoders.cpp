/*
 * Two decoders that work on the virtual FPGA's register file. The health decoder answers status
 * reads straight from constants and the registers. The acquisition-control decoder instead follows
 * writes as they happen, counting edges and copying levels into state_, which AppendState then
 * prints.
 */
#include "platform/sim/fpga_core_decoders.h"

#include <cstdio>

namespace {

constexpr uint16_t kRegCtrl = 0;
constexpr uint16_t kRegEcho = 8;
constexpr uint16_t kRegAcqMode = 72;
constexpr uint16_t kRegReadLatch = 122;
constexpr uint16_t kRegHold = 128;
constexpr uint16_t kRegFrameDump = 170;

constexpr uint16_t kRegStatus = 0x300;
constexpr uint16_t kRegEchoBack = 0x30C;

constexpr uint16_t kPllLockedDdrReady = 0x000C;

std::string Hex(uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof(text), "0x%04X", value);
    return text;
}

std::string Line(const char* name, uint32_t value) { return std::string(name) + " " + std::to_string(value); }

}  // namespace

std::optional<uint16_t> FpgaHealthDecoder::ReadStatus(const FpgaRegisterFile& registers, uint16_t reg)
{
    switch (reg) {
    case kRegStatus:
        // The same answer on every read, whatever has been written.
        return kPllLockedDdrReady;
    case kRegEchoBack:
        // Register 8 itself reads as 0, so a value written there comes back through this status
        // register.
        return registers[kRegEcho];
    default:
        return std::nullopt;
    }
}

void FpgaHealthDecoder::AppendState(const FpgaRegisterFile& registers, std::vector<std::string>& lines) const
{
    lines.push_back("echo " + Hex(registers[kRegEcho]));
}

void AcquisitionControlDecoder::OnWrite(const FpgaRegisterFile& registers, uint16_t reg, uint16_t previous)
{
    const uint16_t value = registers[reg];
    switch (reg) {
    case kRegCtrl:
        // Counts only the step from zero to nonzero: from 0, writing 1, 1, 0, 1 makes two
        // restarts.
        if (previous == 0 && value != 0)
            ++state_.restarts;
        break;
    case kRegHold:
        state_.hold = value != 0;
        break;
    case kRegAcqMode:
        // Both flags follow every write, so writing 2 sets singleFrame and also clears
        // waitForTrigger.
        state_.waitForTrigger = (value & 0x1) != 0;
        state_.singleFrame = (value & 0x2) != 0;
        break;
    case kRegReadLatch:
        // The opposite edge to register 0: writing zero again counts nothing.
        if (previous != 0 && value == 0)
            ++state_.readLatchReleases;
        break;
    case kRegFrameDump:
        state_.frameDump = value != 0;
        break;
    default:
        break;
    }
}

void AcquisitionControlDecoder::AppendState(const FpgaRegisterFile&, std::vector<std::string>& lines) const
{
    lines.push_back(Line("restarts", state_.restarts));
    // Flags pass through Line's uint32_t parameter and print as 0 or 1.
    lines.push_back(Line("hold", state_.hold));
    lines.push_back(Line("wait_for_trigger", state_.waitForTrigger));
    lines.push_back(Line("single_frame", state_.singleFrame));
    lines.push_back(Line("read_latch_releases", state_.readLatchReleases));
    lines.push_back(Line("frame_dump", state_.frameDump));
}
