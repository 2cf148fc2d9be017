#pragma once
// The simulated panel learns the names of the program's key table, for simctl.

#include <vector>

#include "platform/sim/panel/sim_panel.h"

std::vector<PanelKeyName> PanelKeyNames();
