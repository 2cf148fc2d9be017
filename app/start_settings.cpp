/*
 * Decides at start-up whether factory defaults are due and which page reopens, from three inputs:
 * the store's first-start state, a one-shot request file and a stored power-on byte. The
 * first-start state governs both the deletion of stored files and the final marker flag.
 */
#include "app/start_settings.h"

#include <cstdio>
#include <fstream>
#include <string>

#include "core/store/param_store.h"
#include "core/text/system_printf.h"
#include "framework/tasks/task_table.h"
#include "platform/atomic_file.h"

namespace {

constexpr uint16_t kTaskIdParam = 90;
constexpr uint16_t kMenuPageParam = 92;
constexpr uint16_t kBootRestParam = 336;
constexpr size_t kRequestLineMax = 31;

// True when the file's first line holds "true"; the file then says "false".
bool TakeFactoryDefaultRequest(const std::filesystem::path& requestFile)
{
    std::ifstream file(requestFile);
    if (!file)
        return false;
    std::string line;
    std::getline(file, line);
    file.close();
    // Only the first 31 characters count: a "true" starting at index 27 still fits, one at index
    // 28 is cut to "tru" and ignored.
    if (line.size() > kRequestLineMax)
        line.resize(kRequestLineMax);
    if (line.find("true") == std::string::npos)
        return false;
    std::string error;
    if (!WriteFileAtomically(requestFile, "false", error))
        std::printf("ToDoDefault: %s\n", error.c_str());
    return true;
}

}  // namespace

StartSettings DecideStartSettings(ParamStore& params, const std::filesystem::path& requestFile)
{
    StartSettings settings;
    const FirstStartState firstStart = params.ReadFirstStartState();
    if (firstStart == FirstStartState::FirstStart) {
        _SystemPrintf("rm Data/Storage/Set/*.dat");
        _SystemPrintf("rm Data/Storage/Wave/*.wav");
        settings.defaultsDue = true;
    } else if (firstStart == FirstStartState::Unreadable) {
        std::puts("Parameter store unreadable: a normal start, stored setups and waveforms kept");
    }

    settings.taskId = params.GetI16(kTaskIdParam);
    settings.menuPage = params.GetU8(kMenuPageParam);
    const uint8_t bootRest = params.GetU8(kBootRestParam);

    // The file is tested first so that it is reset even when bootRest is 1; the other way round,
    // || would skip it and leave the request for the next start.
    if (TakeFactoryDefaultRequest(requestFile) || bootRest == 1) {
        settings.defaultsDue = true;
        settings.taskId = task_id::kCh1;
        settings.menuPage = 0;
    }
    settings.writeMarker = settings.defaultsDue && firstStart != FirstStartState::Unreadable;
    return settings;
}
