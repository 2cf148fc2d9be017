#pragma once

#include <string>

// A key of the program's key table by the name a panel driver gives it (simctl's
// `panel press RUNSTOP` on the simulated board).
struct PanelKeyName {
    std::string name;
    int code;
};
