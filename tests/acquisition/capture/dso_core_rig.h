#pragma once
// The acquisition core on the virtual FPGA with a run-information record the test fills
// directly. Status registers can be scripted ahead of the acquisition engine, so a test can
// play any answer sequence of the FPGA.

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "acquisition/capture/dso_core.h"
#include "acquisition/capture/dso_settings.h"
#include "platform/fpga_registers.h"
#include "support/fpga_sequences_rig.h"

class ScriptedStatus final : public FpgaDecoder {
public:
    void OnWrite(const FpgaRegisterFile&, uint16_t, uint16_t) override {}
    std::optional<uint16_t> ReadStatus(const FpgaRegisterFile&, uint16_t reg) override
    {
        auto queued = queues.find(reg);
        if (queued != queues.end() && !queued->second.empty()) {
            const uint16_t value = queued->second.front();
            queued->second.pop_front();
            return value;
        }
        auto fixed = values.find(reg);
        if (fixed != values.end())
            return fixed->second;
        return std::nullopt;
    }
    void AppendState(const FpgaRegisterFile&, std::vector<std::string>&) const override {}

    // Answered once each, in order, before the fixed value (or the engine) answers again.
    std::map<uint16_t, std::deque<uint16_t>> queues;
    std::map<uint16_t, uint16_t> values;
};

class DsoCoreRig {
public:
    explicit DsoCoreRig(std::unique_ptr<ScriptedStatus> script = std::make_unique<ScriptedStatus>())
        : status(*script), board(std::move(script))
    {
        core.Init(&board.bus, info.get());
        // A centred 1 V/div CH1 and CH2, acquired as shown, running in AUTO.
        for (int ch = 0; ch < 2; ++ch) {
            VerticalSourceRecord vertical = settings.Vertical(ch);
            vertical.Set(vertical_record::kIndex, int16_t{12});
            vertical.Set(vertical_record::kAcqIndex, int16_t{12});
            vertical.Set(vertical_record::kPosition, int32_t{127});
            vertical.Set(vertical_record::kAcqPosition, int32_t{127});
        }
        SetRunStatus(run_status::kAuto);
    }

    void SetRunStatus(int16_t status) { settings.SetState(state_field::kRunStatus.At(0), status); }

    // Restarts acquisition and waits (in simulated time) for a frame in memory.
    bool AcquireFrame()
    {
        board.bus.ResetAcquire();
        for (int ms = 0; ms < 5000; ++ms) {
            if ((board.bus.ReadReg(fpga_reg::kFrameDone) & 1) != 0)
                return true;
            board.clock.SleepFor(1);
        }
        return false;
    }

    // The last value written to a register since the write with index `first`.
    std::optional<int> LastWrite(size_t first, int reg) const
    {
        std::optional<int> value;
        for (const RegWrite& write : board.WritesSince(first))
            if (write.first == reg)
                value = write.second;
        return value;
    }

    // A "name value" line of the FIFO description: bytes read from the latched stream.
    int64_t FifoBytesRead()
    {
        const std::string fifo = board.State("fifo");
        const size_t at = fifo.rfind(" read ");
        return at == std::string::npos ? -1 : std::stoll(fifo.substr(at + 6));
    }
    int64_t NowMs() const { return board.clock.NowMs(); }
    size_t Writes() const { return board.WriteCount(); }

    ScriptedStatus& status;
    FpgaSequencesRig board;
    std::unique_ptr<_SysRunInfo> info = std::make_unique<_SysRunInfo>();
    DsoSettings settings{*info};
    DsoCore core;
};
