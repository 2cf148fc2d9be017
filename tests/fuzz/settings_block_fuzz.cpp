// A whole set-up block from a client or a file, loaded by every page of the set-up list as the
// task manager splits it (the SYSTEM page's "TASK-SYSTEM" part first among them), and then
// gathered again: a refused block loses nothing and the instrument can still save itself.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "framework/tasks/settings_block.h"
#include "support/instrument_rig.h"

namespace {

InstrumentRig& Rig()
{
    static InstrumentRig rig;
    static const bool started = [] {
        rig.StartUp();
        return true;
    }();
    static_cast<void>(started);
    return rig;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InstrumentRig& rig = Rig();
    SysMutexLock lock(_SysMutex());
    LoadSettings(rig.tasks, std::span<const uint8_t>(data, std::min(size, kSettingsBlockBytes)));
    if (GatherSettings(rig.tasks).status != 0)
        std::abort();
    return 0;
}
