// The FPGA loader's bit stream (Data/FpgaBit/FPGA.bit), clocked into the simulated FPGA.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "fabricload/fabric_loader.h"
#include "fuzz_scratch.h"
#include "platform/clock.h"
#include "platform/sim/devices/sim_gpio5.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The loader reads its stream relative to the working directory.
    static const bool inScratch = [] {
        std::filesystem::create_directories(Scratch().Folder() / "Data" / "FpgaBit");
        std::filesystem::current_path(Scratch().Folder());
        return true;
    }();
    (void)inScratch;
    Scratch().Write(kFpgaBitFile, data, size);

    ManualClock clock;
    SimGpio5 gpio(Scratch().Folder(), {}, clock);
    std::ostringstream out;
    if (LoadFabric(gpio, clock, out) != 0)
        std::abort();
    // Every byte arrives, in order, and the FPGA is configured exactly when the sync word came.
    if (!std::equal(gpio.Captured().begin(), gpio.Captured().end(), data, data + size))
        std::abort();
    constexpr std::array<uint8_t, 4> kSyncWord = {0xAA, 0x99, 0x55, 0x66};
    const bool synced = std::search(data, data + size, kSyncWord.begin(), kSyncWord.end()) != data + size;
    if (out.str().ends_with("FPGA Config Success!\n") != synced)
        std::abort();
    return 0;
}
