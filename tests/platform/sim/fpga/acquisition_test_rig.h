#pragma once
// A virtual FPGA with its analog side and acquisition engine on a manual clock, driven the
// way the program drives it: register frames and local-bus requests. A reader thread polls
// status registers the whole time, as the program's other threads do.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/fpga_registers.h"
#include "platform/sim/fpga/cal_truth.h"
#include "platform/sim/fpga/fpga_analog_side.h"
#include "platform/sim/fpga/sim_signals.h"
#include "platform/sim/fpga/virtual_fpga.h"
#include "support/temp_dir.h"

// Counts the frame-complete notices of the one rig a test has.
inline std::atomic<int> gFrameNotices{0};
inline void CountFrameNotice() { ++gFrameNotices; }

// Front-end words: both channels DC at 500 mV/div on the DC trigger path.
inline constexpr uint32_t kBothAt500mV = 0xE0000 | 0x4 | 0xC0 | 0x1 | 0x1000 | 0xC000 | 0x200;
inline constexpr int kRange500mV = 11;

class AcquisitionRig {
public:
    explicit AcquisitionRig(SimAcquisitionConfig acquisition = Quiet()) : truth(CalTruthConfig{})
    {
        gFrameNotices = 0;
        AddAnalogSideDecoders(fpga, signals, acquisition, CalTruthConfig{});
        fpga.OpenSpi(kSpiDevice);
        fpga.OpenLocalBus(kLocalBusDevice);
        fpga.SetFrameCompleteHandler(&CountFrameNotice);
        reader_ = std::thread([this] {
            while (!stop_) {
                fpga.ReadRegister(fpga_reg::kRunStatus);
                fpga.ReadRegister(fpga_reg::kFrameDone);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    ~AcquisitionRig()
    {
        stop_ = true;
        reader_.join();
    }

    static SimAcquisitionConfig Quiet()
    {
        SimAcquisitionConfig config;
        config.noiseCodes = 0.0;
        return config;
    }

    void Write(uint16_t reg, uint16_t value)
    {
        const std::array<uint8_t, kFpgaFrameBytes> frame = {static_cast<uint8_t>(reg), static_cast<uint8_t>(reg >> 8),
                                                            static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
        ASSERT_EQ(fpga.WriteSpi(frame), 4);
    }
    void Write32(uint16_t low, uint32_t value)
    {
        Write(low, static_cast<uint16_t>(value));
        Write(static_cast<uint16_t>(low + 2), static_cast<uint16_t>(value >> 16));
    }
    uint16_t Read(uint16_t reg) { return fpga.ReadRegister(reg); }
    uint32_t Read32(uint16_t low) { return Read(low) | static_cast<uint32_t>(Read(static_cast<uint16_t>(low + 2))) << 16; }

    void LoadFrontEnd(uint32_t word)
    {
        Write(24, 0);
        Write(26, static_cast<uint16_t>(word));
        Write(28, static_cast<uint16_t>(word >> 16));
        Write(24, 1);
    }
    void WriteDac(int channel, int value)
    {
        constexpr uint16_t kChannelBits[] = {0xC000, 0x0000, 0x8000, 0x4000};
        Write(32, 0);
        Write(10, 2);
        Write(34, static_cast<uint16_t>(value | 0x1000 | kChannelBits[channel]));
        Write(32, 1);
    }
    // Both channels at 500 mV/div DC with 0 V at code 127.
    void CentreBothAt500mV()
    {
        LoadFrontEnd(kBothAt500mV);
        WriteDac(0, truth.At(0, kRange500mV).centre);
        WriteDac(1, truth.At(1, kRange500mV).centre);
    }
    // A 7000-point record at 200 us/div: 400 ns a sample, the trigger in the middle.
    void Record7kAt200us()
    {
        Write(42, 8);
        Write32(44, 80);
        Write(124, 7);
        Write32(50, 875);
    }
    void Restart()
    {
        Write(0, 0);
        Write(0, 1);
    }
    void Advance(int64_t ms) { clock.Advance(ms); }

    void SetSignal(SimInput input, SignalShape shape, double hz, double vpp, double offset = 0.0, double noise = 0.0)
    {
        SimSignal signal = signals.Get(input);
        signal.shape = shape;
        signal.frequency = hz;
        signal.amplitude = vpp;
        signal.offset = offset;
        signal.noise = noise;
        std::string error;
        ASSERT_TRUE(signals.Set(input, signal, error)) << error;
    }

    std::vector<uint8_t> Bulk(uint32_t address, size_t count)
    {
        std::vector<uint8_t> bytes(count, 0xEE);
        EXPECT_EQ(fpga.ReadLocalBus({kLbusOperationRead, 4, address, static_cast<uint32_t>(count), bytes.data()}),
                  static_cast<int>(count));
        return bytes;
    }
    // Latches a FIFO stream as the program's channel read-out does.
    void LatchFifo(uint16_t source, int32_t start, uint32_t step)
    {
        Write(122, 1);
        Write(176, source);
        Write32(148, static_cast<uint32_t>(start));
        Write32(160, step);
        Write(122, 0);
    }
    // The kept samples of a channel read-out: the stream after its two header bytes.
    std::vector<uint8_t> ReadChannel(uint16_t source, int32_t start, uint32_t step, size_t samples)
    {
        LatchFifo(source, start, step);
        const std::vector<uint8_t> stream = Bulk(64, samples + 2);
        EXPECT_EQ(stream[0], 0xAA);
        EXPECT_EQ(stream[1], 0x55);
        return std::vector<uint8_t>(stream.begin() + 2, stream.end());
    }
    // The display raster as the main loop reads it.
    std::vector<uint8_t> ReadRaster()
    {
        Write(170, 1);
        std::vector<uint8_t> raster = Bulk(0, 140000);
        Write(170, 0);
        return raster;
    }
    // Columns 0..699 over 1 ns ADC samples a column, vectors, 0 V at row 100.
    void ExportOneSampleAColumn()
    {
        Write(164, 0);
        Write(166, 699);
        Write32(132, 16);
        Write(212, 0x7F7F);
        Write(214, 0x100);
        Write(216, 0x100);
    }
    std::string State(const std::string& name)
    {
        for (const std::string& line : fpga.StateLines())
            if (line.starts_with(name + " "))
                return line.substr(name.size() + 1);
        return "(no line)";
    }

    ManualClock clock{1000};
    TempDir dir;
    SimSignals signals{DefaultSimSignals()};
    VirtualFpga fpga{clock, dir.Path() / "fpga-writes.log", {}, 0};
    CalTruth truth;

private:
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

// The rows of the raster that hold any lit cell.
inline std::vector<int> LitRows(const std::vector<uint8_t>& raster)
{
    std::vector<int> rows;
    for (int row = 0; row < 200; ++row)
        for (int column = 0; column < 700; ++column)
            if (raster[static_cast<size_t>(row * 700 + column)] != 0) {
                rows.push_back(row);
                break;
            }
    return rows;
}
