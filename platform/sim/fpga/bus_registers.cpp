/*
 * Turns raw register words into the values the bus decoder and trigger work with: the inputs of
 * the lines, the bit time, the idle level and the LIN frame settings. The functions keep no state;
 * they read the register file they are given, and the bus kind decides which field registers hold
 * the inputs. DescribeBusSettings is built on the other readers, so its text shows the same
 * interpretation that their callers get.
 */
#include "platform/sim/fpga/bus_registers.h"

#include "platform/fpga_bus_kinds.h"
#include "platform/fpga_registers.h"
#include "platform/sim/fpga/fpga_state_text.h"

namespace {

constexpr double kNsPerBitTimeUnit = 10.0;
constexpr uint32_t kFixedFractionBits = 10;
constexpr double kFixedFractionScale = 1000.0;
constexpr uint16_t kCanLinLevelBit = 1u << 10;

}  // namespace

// I2C and SPI give the clock first, then the data line; callers index by that order. With
// kI2cFields at 0x20, bit 0 is 0 and bit 5 is 1, so the result is {0, 1}: clock on CH1, data on
// CH2. An undecoded bus gives an empty list, so check the bus kind or the size before indexing.
std::vector<int> DecodedBusInputs(const FpgaRegisterFile& r)
{
    switch (r[fpga_reg::kBusKind]) {
    case bus_kind::kRs232:
        return {r[fpga_reg::kTriggerSource] & 1};
    case bus_kind::kI2c:
        return {r[fpga_reg::kI2cFields] & 1, (r[fpga_reg::kI2cFields] >> 5) & 1};
    case bus_kind::kSpi:
        return {r[fpga_reg::kSpiFields] & 1, (r[fpga_reg::kSpiFields] >> 2) & 1};
    case bus_kind::kCan:
    case bus_kind::kLin:
        return {r[fpga_reg::kAcquisitionSelect] & 1};
    default:
        return {};
    }
}

double BusBitNs(const FpgaRegisterFile& r)
{
    // The low 10 bits count thousandths, so they are divided by 1000, not 1024. For 888887 the
    // whole part is 868 and the fraction 55, which gives 10 * 868.055 = 8680.55 ns, about one bit
    // at 115200 baud.
    const uint32_t fixed = RegisterPair32(r, fpga_reg::kBusFirstTimingLow);
    return kNsPerBitTimeUnit *
           ((fixed >> kFixedFractionBits) + (fixed & ((1u << kFixedFractionBits) - 1)) / kFixedFractionScale);
}

bool UartIdlesHigh(const FpgaRegisterFile& r) { return (r[fpga_reg::kBusMode] & 1u) != 0; }

bool CanLinIdlesHigh(const FpgaRegisterFile& r) { return (r[fpga_reg::kBusMode] & kCanLinLevelBit) == 0; }

LinRegisterSettings ReadLinSettings(const FpgaRegisterFile& r)
{
    const uint16_t frame = r[fpga_reg::kLinFrame];
    const uint16_t flags = r[fpga_reg::kLinFlags];
    // With flags 0x11 bit 0 is set and bits 1..4 hold 8, so the length is 8; with 0x10 bit 0 is
    // clear and the length is 0.
    return {(frame >> 4) & 7, (frame & 0x80u) != 0, (flags & 1u) != 0 ? (flags >> 1) & 0xF : 0};
}

std::string DescribeBusSettings(const FpgaRegisterFile& r)
{
    constexpr const char* kInputs[] = {"CH1", "CH2"};
    const std::vector<int> inputs = DecodedBusInputs(r);
    const uint16_t mode = r[fpga_reg::kBusMode];
    switch (r[fpga_reg::kBusKind]) {
    case bus_kind::kRs232: {
        // The parity field has two bits and can hold 3, so the fourth entry keeps the index inside
        // the table.
        constexpr const char* kParities[] = {"none", "odd", "even", "none"};
        return std::string("RS232 ") + kInputs[inputs[0]] + " bit " + StateNumber(BusBitNs(r)) + " ns data " +
               std::to_string(r[fpga_reg::kRs232Data] & 0xF) + " parity " + kParities[(mode >> 8) & 3] + " stop " +
               ((mode & 4) != 0 ? "2" : "1") + " idle " + (UartIdlesHigh(r) ? "high" : "low") +
               ((mode & 2) != 0 ? " lsb" : " msb") + " first";
    }
    case bus_kind::kI2c:
        return std::string("I2C scl ") + kInputs[inputs[0]] + " sda " + kInputs[inputs[1]];
    case bus_kind::kSpi: {
        const uint16_t spiMode = r[fpga_reg::kSpiMode];
        const uint16_t count = r[fpga_reg::kSpiCount];
        return std::string("SPI clock ") + kInputs[inputs[0]] + " mosi " + kInputs[inputs[1]] + " width " +
               std::to_string((spiMode >> 1) & 0x3F) + ((spiMode & 0x8000) != 0 ? " msb" : " lsb") + " first sample " +
               ((count & 1) != 0 ? "rising" : "falling") + ((count & 2) != 0 ? "" : " inverted") + " idle " +
               std::to_string(RegisterPair32(r, fpga_reg::kBusSecondTimingLow)) + " samples";
    }
    case bus_kind::kCan:
        return std::string("CAN ") + kInputs[inputs[0]] + " bit " + StateNumber(BusBitNs(r)) + " ns " +
               (CanLinIdlesHigh(r) ? "CAN_L" : "CAN_H");
    case bus_kind::kLin: {
        constexpr const char* kVersions[] = {"1", "2", "either"};
        const LinRegisterSettings lin = ReadLinSettings(r);
        // The version field has three bits and can hold 3 to 7, while kVersions has three names;
        // the bound is tested before the index, and larger values print as "?".
        return std::string("LIN ") + kInputs[inputs[0]] + " bit " + StateNumber(BusBitNs(r)) + " ns " +
               (CanLinIdlesHigh(r) ? "normal" : "inverted") + " version " +
               (lin.version <= kLinVersionEither ? kVersions[lin.version] : "?") +
               (lin.sixBitId ? " 6-bit id" : " protected id") +
               (lin.dataLength > 0 ? " data length " + std::to_string(lin.dataLength) : std::string(" data to the checksum"));
    }
    default:
        return "none (bus " + std::to_string(r[fpga_reg::kBusKind]) + " is not decoded)";
    }
}
