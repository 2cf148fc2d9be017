#pragma once
// The analog set-up of the instrument through FPGA registers: the front-end word, the offset
// DAC, serial device 1, the two ADC chips, the channel order and ground substitution, and the
// hardware frequency counters with their channel fields. It keeps the state the hardware
// cannot be asked for (shadows of write-only registers, gate codes, ADC gain codes) and
// sends everything through the FPGA bus.
//
// Locks: mutex_ guards that state and is held for a whole sequence, so the direct writes of
// two sequences never interleave. It is always taken before the bus's own locks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

#include "core/fpga/fpga_bus.h"
#include "core/state/sys_run_info.h"

// ADC chip numbers in the high byte of fpga_reg::kAdcAddress.
inline constexpr int kAdcChip0 = 0;
inline constexpr int kAdcChip1 = 1;
inline constexpr int kAdcBothChips = 128;

// Counter channels, numbered like the trigger sources: 0 CH1, 1 CH2, 2 and 3 inputs this
// instrument lacks, 4 the AC line, 5 the external input. 0..3 share the first counter.
inline constexpr size_t kCounterChannels = 6;
// Channel field 0 selects the 50 ms gate, field 2 the 1 s gate with a gate code as its value.
inline constexpr int kCounterFieldFastGate = 0;
inline constexpr int kCounterFieldGateCode = 2;
inline constexpr int kCounterGateCodes = 4;
// Signal periods timed at each gate code.
inline constexpr std::array<uint16_t, kCounterGateCodes> kCounterThresholds = {2, 6, 12, 25};

// Counter status words; 0 is a reading.
inline constexpr uint16_t kCounterNotReady = 0xFFFF;
inline constexpr uint16_t kCounterMissed = 0xFFFE;
inline constexpr uint16_t kCounterMissedAlt = 255;

using CounterFrequencies = std::span<double, kCounterChannels>;
using CounterStatuses = std::span<uint16_t, kCounterChannels>;

// The gain code pair of one ADC chip.
struct AdcGainCodes {
    uint16_t code4 = 0;
    uint16_t code3 = 0;
};

class FpgaSequences {
public:
    explicit FpgaSequences(FpgaBus& bus) : bus_(bus) {}
    FpgaSequences(const FpgaSequences&) = delete;
    FpgaSequences& operator=(const FpgaSequences&) = delete;

    // Front end, DAC, channel order and ground substitution, from the run information.
    // -1 for a null record or a volts/div index outside the range table.
    int LoadFrontEndWord(const _SysRunInfo* runInfo);
    // Channels 0..3 and values below 4096; anything else writes nothing.
    void WriteDac(int channel, int value);
    // -1 for a null record.
    int ApplyChannelOrder(const _SysRunInfo* runInfo);
    int ApplyLevelCompare(const _SysRunInfo* runInfo);

    // Serial device 1 and the ADC chips (chip 0, 1, or 128 for both).
    void InitSerialDevice1();
    void WriteAdcReg(uint8_t chip, uint8_t reg, uint16_t value);
    void WriteAdcReg1(uint8_t reg, uint16_t value);
    // Writes only for chip 0, 1 or 128 and a register 0..255.
    void WriteAdcRegChecked(int chip, int reg, uint16_t value);
    // A phase 0..7 is written to its chip; others leave the chip alone.
    void SetAdcPhase(int phase0, int phase1);
    // Stores the pair of the chip (both for 128) and writes it; other chips do nothing.
    void SetAdcGainCodes(int chip, uint16_t code4, uint16_t code3);
    void InitAdcs(int phase0, int phase1);

    // Counter channels.
    // Channel 0..5 (4 and 5 share one slot); others do nothing.
    void SetChannelField(int channel, int field, int value);
    // Slot 1 is the second pair (286, 288, strobe 114); any other slot the first.
    void WriteStrobedPair(int slot, uint16_t a, uint16_t b);
    // Mode 1 reads channels 0 and 1, else the given channel 0..5. 0, or -1 for a bad channel
    // and for a call less than 1 s after the last accepted one (every status then 0xFFFF).
    int ReadCounters(int mode, int channel, CounterFrequencies freq, CounterStatuses status);
    // The same for channels 0 and 1 in MultiScope, the gate code through the strobed pairs.
    int ReadCountersAlt(int mode, int channel, CounterFrequencies freq, CounterStatuses status);
    // One fresh measurement on the 50 ms gate; leaves the channel on gate code 3.
    int MeasureChannels(int mode, int channel, CounterFrequencies freq, CounterStatuses status);
    int MeasureChannelsAlt(int mode, int channel, CounterFrequencies freq, CounterStatuses status);

    // Offered helpers the program does not call.
    void InitAdcsAlt(int phase0, int phase1);
    void SetAdcGain(int chip, int code);
    void SetAdcTestMode(int chip, int mode, uint16_t value);
    // Pulses chip 1 register 47 and reads 0x11E, 1000 times; always -1.
    int AdcBitTest();
    void ResetStrobedPairs();
    // Register 0x304 as a signed value after a fresh latch; -1 when the read failed.
    int ReadAdjustResult(int64_t microseconds);

    // The kept state.
    uint16_t GateCode(int channel) const;
    uint16_t MissCount(int channel) const;
    // Monotonic ms of the last counter-field change; nothing before the first.
    std::optional<int64_t> FieldChangeStamp() const;

private:
    struct AdcInitVariant;
    struct CounterReadout;
    struct CounterMeasurement;

    // Each with mutex_ held.
    void WriteStrobed(uint16_t strobe, std::span<const RegisterPair> data);
    void WriteAdcRegLocked(uint8_t chip, uint8_t reg, uint16_t value);
    // Register 8 keeps the chip's top bits once they are set.
    void WriteAdcReg8Locked(int chip, uint16_t lowBits);
    void WriteGainWordsLocked(int chip, uint16_t code4, uint16_t code3, uint16_t reg17Base);
    void InitAdcsLocked(const AdcInitVariant& variant, int phase0, int phase1);
    void SetChannelFieldLocked(int channel, int field, int value);
    void WriteStrobedPairLocked(int slot, uint16_t a, uint16_t b);
    void RecordFieldChange(int channel, int field, int value);
    uint32_t ReadCount32(uint16_t lowRegister);
    bool PollCounterStatus(uint16_t mask);
    int ReadCountersWith(const CounterReadout& readout, int mode, int channel, CounterFrequencies freq,
                         CounterStatuses status);
    void ReadCounterChannel(const CounterReadout& readout, int channel, double& freq, uint16_t& status);
    int MeasureWith(const CounterMeasurement& measurement, int mode, int channel, CounterFrequencies freq,
                    CounterStatuses status);
    void MeasureChannel(const CounterMeasurement& measurement, int channel, double& freq, uint16_t& status);

    FpgaBus& bus_;

    mutable std::mutex mutex_;  // guards everything below
    uint16_t fieldShadowA_ = 0;
    uint16_t fieldShadowB_ = 0;
    uint16_t fieldShadowStrobe_ = 0;
    std::array<AdcGainCodes, 2> adcGainCodes_{};
    std::array<uint16_t, kCounterChannels> gateCodes_{};
    std::array<uint16_t, kCounterChannels> missCounts_{};
    std::array<uint16_t, 2> adcReg8Shadows_{0x0600, 0x0600};
    std::optional<int64_t> fieldStampMs_;
    std::optional<int64_t> counterStampMs_;
};
