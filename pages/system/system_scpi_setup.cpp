// The settings transfer: the whole instrument's settings as one block, out and back in.

#include <algorithm>

#include "core/state/sys_run_state.h"
#include "framework/scpi/scpi.h"
#include "framework/tasks/settings_block.h"
#include "pages/system/system_page.h"
#include "pages/system/system_scpi.h"
#include "pages/system/system_scpi_handlers.h"
#include "pages/system/system_scpi_support.h"

// The block that follows "SYSTem:SETup" or "CONFIG" reaches LoadClientSettings through the
// engine's set-up path; the command line alone carries no data, so there is nothing to load.
void OnSetupLine(const uint16_t[2], const char*) {}

void OnSetupQuery(const uint16_t[2], const char*)
{
    TaskForSystem* page = BoundSystemPage();
    if (!page)
        return;
    const GatheredSettings settings = GatherSettings(page->Services().tasks);
    scpi::ReplyBlock(settings.block.data(), static_cast<uint32_t>(settings.block.size()));
}

void LoadClientSettings(std::span<const uint8_t> block)
{
    TaskForSystem* page = BoundSystemPage();
    // Only the bytes both declared and received are settings.
    const size_t length = std::min<size_t>(scpi::GetSetupLength(), block.size());
    if (!page || length == 0)
        return;
    LoadSettings(page->Services().tasks, block.first(length));
    page->Services().state.RequestRedraw();
}
