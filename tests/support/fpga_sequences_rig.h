#pragma once
// The FPGA sequences over a virtual FPGA with the analog side plugged in, on a manual clock:
// what they write is read back from the write log and the decoded state.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/fpga/fpga_bus.h"
#include "core/fpga/fpga_sequences.h"
#include "core/text/system_printf.h"
#include "platform/sim/fpga/fpga_analog_side.h"
#include "platform/sim/fpga/sim_signals.h"
#include "platform/sim/fpga/virtual_fpga.h"
#include "support/fpga_state_value.h"
#include "support/private_sem_key.h"
#include "support/temp_dir.h"

// {register, value}, as gtest prints it.
using RegWrite = std::pair<int, int>;
using RegWrites = std::vector<RegWrite>;

// The four frames of a strobed write: strobe 0, the data, strobe 1.
inline RegWrites Strobed(int strobe, const RegWrites& data)
{
    RegWrites writes = {{strobe, 0}};
    writes.insert(writes.end(), data.begin(), data.end());
    writes.push_back({strobe, 1});
    return writes;
}

inline RegWrites AdcWrite(int chip, int reg, int value) { return Strobed(18, {{20, value}, {22, chip * 256 + reg}}); }

inline void Append(RegWrites& to, const RegWrites& more) { to.insert(to.end(), more.begin(), more.end()); }

// Accepts the beeper commands the bus sends when it opens.
class AcceptingRunner final : public CommandRunner {
public:
    int RunShell(std::string_view) override { return ExitStatus(0); }
    int RunArgv(std::span<const std::string>) override { return ExitStatus(0); }
    std::optional<std::string> ReadLine(std::string_view) override { return std::nullopt; }
    void NoteRefused(std::string_view) override {}
};

class FpgaSequencesRig {
public:
    // A decoder given here answers status reads before the analog side does.
    explicit FpgaSequencesRig(std::unique_ptr<FpgaDecoder> first = nullptr) : signals(DefaultSimSignals())
    {
        if (first)
            fpga.AddDecoder(std::move(first));
        AddAnalogSideDecoders(fpga, signals);
        InstallCommandRunner(&runner_);
        bus.Open(fpga, kLocalBusDevice, kSpiDevice);
        InstallCommandRunner(nullptr);
    }

    size_t WriteCount() const { return fpga.Writes().size(); }

    RegWrites WritesSince(size_t first) const
    {
        RegWrites writes;
        const std::vector<FpgaWrite> all = fpga.Writes();
        for (size_t i = first; i < all.size(); ++i)
            writes.push_back({all[i].reg, all[i].value});
        return writes;
    }

    std::string State(std::string_view name) { return FpgaStateValue(fpga, name); }

    void SetSignal(SimInput input, SignalShape shape, double hz, double vpp = 2.0)
    {
        SimSignal signal = signals.Get(input);
        signal.shape = shape;
        signal.frequency = hz;
        signal.amplitude = vpp;
        std::string error;
        signals.Set(input, signal, error);
    }

    ManualClock clock{1000};
    TempDir dir;
    SimSignals signals;
    VirtualFpga fpga{clock, dir.Path() / "fpga-writes.log", {}, 0};
    PrivateSemKey key;
    FpgaBus bus{clock, key.Key()};
    FpgaSequences seq{bus};
    std::unique_ptr<_SysRunInfo> info = std::make_unique<_SysRunInfo>();

private:
    AcceptingRunner runner_;
};
