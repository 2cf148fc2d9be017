#pragma once
// The simulated GPIO5 block with an FPGA in slave-serial configuration mode behind it.
// board.json "fpga_loader": {"fault": "none|open|map", "done": "sync|always|never"}.
//
// Output pins follow the data register only where the direction register makes them outputs;
// a data-register write that changes a bit of a pin that is not an output drives nothing and
// counts as a direction error. A PROG_B falling edge clears the capture and DONE and drops
// INIT_B; its rising edge raises INIT_B. Each CCLK rising edge while PROG_B is high shifts
// DIN in, most significant bit first. DONE ("sync") rises once the captured bytes hold the
// sync word AA 99 55 66. Closing writes sim/fpga-bitstream.bin and sim/fpga-load.json.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/gpio5.h"

enum class SimGpio5Fault { None, Open, Map };
enum class SimDoneMode { Sync, Always, Never };

struct SimLoaderConfig {
    SimGpio5Fault fault = SimGpio5Fault::None;
    SimDoneMode done = SimDoneMode::Sync;
};

std::string ReadSimLoaderConfig(const nlohmann::json& value, SimLoaderConfig& config);
nlohmann::json SimLoaderConfigJson(const SimLoaderConfig& config);

// What the stand-in saw of one load, as fpga-load.json spells it.
struct SimLoadRecord {
    uint64_t cclkRisingEdges = 0;
    int partialBits = 0;  // bits shifted in after the last whole byte
    int progBPulses = 0;
    int64_t progBLowMs = 0;  // of the last pulse
    std::optional<int64_t> progBHighToFirstClockMs;
    uint64_t dinChangesWhileCclkHigh = 0;
    uint64_t directionErrors = 0;
    uint32_t gdir = 0;
    bool done = false;
};

class SimGpio5 final : public Gpio5 {
public:
    SimGpio5(std::filesystem::path root, SimLoaderConfig config, Clock& clock);

    bool Open() override;
    bool Map() override;
    uint32_t Read32(uint32_t offset) override;
    void Write32(uint32_t offset, uint32_t value) override;
    void Unmap() override {}
    void Close() override;

    const std::vector<uint8_t>& Captured() const { return captured_; }
    SimLoadRecord Record() const;

private:
    void WriteOther(uint32_t offset, uint32_t value);
    void DrivePins(uint32_t levels);
    // A PROG_B edge to the level in `levels`.
    void OnProgB(uint32_t levels);
    void ShiftIn();
    void StoreByte();
    bool DoneLevel() const;
    bool WriteFiles(std::string& error) const;

    const std::filesystem::path root_;
    const SimLoaderConfig config_;
    Clock& clock_;

    uint32_t dr_ = gpio5::kProgB;  // the pull-up holds PROG_B high until the loader drives it
    uint32_t gdir_ = 0;
    uint32_t levels_ = gpio5::kProgB;  // of the output pins
    std::vector<uint8_t> captured_;
    uint32_t shift_ = 0;
    int shiftBits_ = 0;
    uint32_t lastFour_ = 0;  // the last four captured bytes, for the sync word
    bool synced_ = false;
    int64_t progBFellAtMs_ = 0;
    int64_t progBRoseAtMs_ = 0;
    bool awaitingFirstClock_ = false;
    SimLoadRecord record_;
};
