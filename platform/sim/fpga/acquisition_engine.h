#pragma once
// The virtual FPGA's acquisition engine: the simulated board's stand-in for the FPGA's
// sampling, trigger, read-out and display raster. It knows only what the registers and
// local-bus requests tell it; the front-end word, the DACs and the calibration truth give
// the analog path, the signals give what the inputs carry.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/sim/fpga/analog_front_end.h"
#include "platform/sim/fpga/cal_truth.h"
#include "platform/sim/fpga/comparator_latch.h"
#include "platform/sim/fpga/display_raster.h"
#include "platform/sim/fpga/dvm_accumulators.h"
#include "platform/sim/fpga/fifo_readout.h"
#include "platform/sim/fpga/frame_state_machine.h"
#include "platform/sim/fpga/roll_scan.h"

class AcquisitionEngine final : public FpgaAcquisition {
public:
    AcquisitionEngine(const FrontEndDecoder& frontEnd, const DacDecoder& dac, const SimSignals& signals,
                      const SimAcquisitionConfig& config, const CalTruthConfig& truth,
                      const AdcChipsDecoder& adcChips, const AdcEffectsConfig& adcEffects = {});

    void Advance(const FpgaRegisterFile& registers, int64_t nowNs) override;
    void OnWrite(const FpgaRegisterFile& registers, uint16_t reg, uint16_t previous) override;
    std::optional<uint16_t> ReadStatus(const FpgaRegisterFile& registers, uint16_t reg) override;
    void AppendState(const FpgaRegisterFile& registers, std::vector<std::string>& lines) const override;

    bool ReadLocalBus(const FpgaRegisterFile& registers, uint32_t address, std::span<uint8_t> destination,
                      std::span<uint8_t> window) override;
    uint32_t TakeCompletedFrames() override { return frames_.TakeCompleted(); }
    std::optional<int64_t> NextCompletionNs(const FpgaRegisterFile& registers) override
    {
        return frames_.NextCompletionNs(registers);
    }
    bool MemoryFrameCsv(std::optional<int64_t> points, std::string& csv, std::string& error) const override;
    bool BusVcd(std::string& vcd, std::string& error) const override;

private:
    // The inputs as they are now, through the channels as the registers set them.
    void RefreshLiveInputs(const FpgaRegisterFile& registers);
    std::optional<ComparatorInput> LiveComparator(const FpgaRegisterFile& registers);
    // The channels sampled as they are now, for the points of roll and scan.
    CapturedFrame LiveFrame(const FpgaRegisterFile& registers) const;
    void ReadChannelBlock(const FpgaRegisterFile& registers, int channel, std::span<uint8_t> destination);

    // Under the virtual FPGA's mutex, like every decoder's state.
    const SimSignals& signals_;
    const SimAcquisitionConfig config_;
    const CalTruth truth_;
    const AdcEffectsConfig adcEffects_;
    const AnalogFrontEnd frontEnd_;  // after truth_ and adcEffects_, which it reads
    FrameStateMachine frames_;
    FifoReadout fifo_;
    DisplayRaster raster_;
    RollStreams roll_;
    ComparatorLatch latch_;
    DvmAccumulators dvm_;
    TriggerInputs liveInputs_;
    int64_t nowNs_ = 0;
};
