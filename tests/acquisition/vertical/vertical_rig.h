#pragma once
// The vertical system and the trigger control on the simulated board, wired as the start-up
// wires them, with a recording double for the horizontal system. What they send is read back
// from the virtual FPGA's write log.

#include <optional>
#include <string>
#include <vector>

#include "acquisition/horizontal/horizontal_control.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/vertical/ysystem.h"
#include "core/state/sys_run_info_layout.h"
#include "platform/fpga_registers.h"
#include "support/board_rig.h"

// The calls the vertical system makes into the horizontal system, with where in the write
// log each fell.
class RecordingHorizontal final : public HorizontalControl {
public:
    struct Call {
        std::string name;
        size_t writeIndex;
        int source;
        int step;
    };

    explicit RecordingHorizontal(const FpgaSequencesRig& board) : board_(board) {}

    int ApplyDotMode() override { return Record("ApplyDotMode", -1, 0); }
    int StepTimebase(int source, int step) override { return Record("StepTimebase", source, step); }
    int ApplyWindowTimebase(int source, int step) override { return Record("ApplyWindowTimebase", source, step); }

    std::vector<Call> calls;

private:
    int Record(const char* name, int source, int step)
    {
        calls.push_back({name, board_.WriteCount(), source, step});
        return 0;
    }
    const FpgaSequencesRig& board_;
};

// The DAC writes of a stretch of the write log: {DAC channel, code}.
inline std::vector<std::pair<int, int>> DacWrites(const RegWrites& writes)
{
    constexpr uint16_t kChannelBits[] = {0xC000, 0x0000, 0x8000, 0x4000};
    std::vector<std::pair<int, int>> dacs;
    for (const auto& [reg, value] : writes) {
        if (reg != 34)
            continue;
        for (int channel = 0; channel < 4; ++channel)
            if ((value & 0xC000) == kChannelBits[channel])
                dacs.push_back({channel, value & 0x0FFF});
    }
    return dacs;
}

// The writes of the registers named, in order.
inline RegWrites Only(const RegWrites& writes, std::initializer_list<int> regs)
{
    RegWrites kept;
    for (const RegWrite& write : writes)
        for (const int reg : regs)
            if (write.first == reg)
                kept.push_back(write);
    return kept;
}

inline std::optional<int> LastValue(const RegWrites& writes, int reg)
{
    std::optional<int> value;
    for (const RegWrite& write : writes)
        if (write.first == reg)
            value = write.second;
    return value;
}

class VerticalRig : public BoardRig {
public:
    VerticalRig()
    {
        resources.vertical = &vertical;
        resources.verticalRefresh = &vertical;
        resources.horizontal = &horizontal;
        resources.trigger = &trigger;
        resources.state = &state;
        resources.core = &core;
        resources.dsoCore = &core;
        resources.bus = &board.bus;
        resources.sequences = &board.seq;
        resources.params = &params;
        resources.prompts = &prompts;
        resources.clock = &board.clock;
    }

    // Binds both objects the way the system state's initialisation does.
    void Load()
    {
        trigger.Load(cali->Bytes(), &resources, info.get());
        vertical.LoadYsystem(cali->Bytes(), &resources, info.get());
    }

    // Both channels on at 1 V/div, probe x1, centred, then bound and loaded.
    void LoadBothChannelsAt1V()
    {
        params.PutU8(62, 12);
        params.PutU8(63, 12);
        params.PutI16(66, 127);
        params.PutI16(68, 127);
        params.PutU8(93, 3);
        params.PutU8(98, 3);
        params.PutU8(123, 3);
        Load();
    }

    // CH1 alone at 500 mV/div, centred; bound and loaded by the caller.
    void StoreCh1At500mV()
    {
        params.PutU8(62, 11);
        params.PutI16(66, 127);
        params.PutU8(93, 1);
    }

    // The 7000-point record at 200 us/div, written straight to the FPGA: no horizontal system.
    void ProgramRecord7kAt200us()
    {
        board.bus.WriteReg(fpga_reg::kPrescale, 8);
        board.bus.WriteReg(fpga_reg::kDecimationLow, 80);
        board.bus.WriteReg(fpga_reg::kDecimationHigh, 0);
        board.bus.WriteReg(fpga_reg::kDepthLow, 7);
        board.bus.WriteReg(fpga_reg::kPreTriggerLow, 875);
        board.bus.WriteReg(fpga_reg::kPreTriggerHigh, 0);
    }

    // The front-end word of the last strobed front-end write.
    std::optional<uint32_t> LastFrontEndWord(const RegWrites& writes) const
    {
        const std::optional<int> low = LastValue(writes, 26);
        const std::optional<int> high = LastValue(writes, 28);
        if (!low || !high)
            return std::nullopt;
        return static_cast<uint32_t>(*low) | static_cast<uint32_t>(*high) << 16;
    }

    template <LeScalar T>
    void SetState(LeField<T> field, T value)
    {
        Store(std::span<uint8_t>(info->bytes), field, value);
    }
    template <LeScalar T>
    T GetState(LeField<T> field) const
    {
        return ::Load(std::span<const uint8_t>(info->bytes), field);
    }

    uint16_t CaliU16(int ch, int row, size_t offset) const
    {
        return LoadLe<uint16_t>(cali->Bytes(), CaliRowOffset(static_cast<size_t>(ch), static_cast<size_t>(row)) + offset);
    }
    float CaliF32(int ch, int row, size_t offset) const
    {
        return LoadLe<float>(cali->Bytes(), CaliRowOffset(static_cast<size_t>(ch), static_cast<size_t>(row)) + offset);
    }

    Ysystem vertical{board.key.Key()};
    TriggerCtrl trigger{board.key.Key()};
    RecordingHorizontal horizontal{board};
    AcquisitionResources resources;
};
