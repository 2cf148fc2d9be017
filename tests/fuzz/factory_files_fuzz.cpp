// The factory files of the identity record: the input is Data/Information, and SN.txt too.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "core/fpga/fpga_bus.h"
#include "core/state/sys_run_info.h"
#include "core/state/sys_run_state.h"
#include "fuzz_scratch.h"
#include "pages/system/factory_info.h"
#include "platform/clock.h"
#include "support/private_sem_key.h"

namespace {

// An FPGA bus that was never opened: no board id, no version words.
struct IdentityRig {
    IdentityRig() { std::filesystem::create_directories(Scratch().Folder() / "Data"); }

    PrivateSemKey key;
    ManualClock clock;
    FpgaBus bus{clock, key.Key()};
    std::unique_ptr<_SysRunInfo> info = std::make_unique<_SysRunInfo>();
    SysRunState state{*info, clock};
    FactoryInfo factory{Scratch().Folder(), bus, state};
};

IdentityRig& Rig()
{
    static IdentityRig rig;
    return rig;
}

// Every slot is a C string of at most 29 characters.
void CheckSlots(const FactoryInfo& factory)
{
    for (int slot = 0; slot < FactoryInfo::kSlots; ++slot) {
        if (factory.Slot(slot).size() >= static_cast<size_t>(FactoryInfo::kSlotBytes))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IdentityRig& rig = Rig();
    Scratch().Write("Data/Information", data, size);
    Scratch().Write("SN.txt", data, size);
    if (rig.factory.ReadFactoryInfo() != 0)
        std::abort();
    CheckSlots(rig.factory);
    rig.factory.ReadSerialNumber();
    CheckSlots(rig.factory);
    (void)rig.factory.GetIdentityText();
    (void)rig.factory.GetVersionText();
    return 0;
}
