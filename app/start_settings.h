#pragma once
// Start-up's settings decision: whether the factory defaults are due (a first start, a "true"
// factory-default request file, or the stored power-on choice) and which page opens.

#include <cstdint>
#include <filesystem>

class ParamStore;

inline constexpr char kFactoryDefaultRequestFile[] = "/home/user/KEO4410Q/ToDoDefault";

struct StartSettings {
    bool defaultsDue = false;
    // Parameter 0 := the configured marker while registering; not when the store was
    // unreadable, so nothing is known of it.
    bool writeMarker = false;
    int32_t taskId = 0;
    int32_t menuPage = 0;
};

// Deletes the stored setups and waveforms on a first start; reads the page to reopen; a
// factory-default request file whose first line holds "true" is rewritten "false".
// `requestFile` is the board path already mapped.
StartSettings DecideStartSettings(ParamStore& params, const std::filesystem::path& requestFile);
