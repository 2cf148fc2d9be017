#pragma once
// The names of the program's key table, for a board whose panel is driven by name.

#include <vector>

#include "platform/panel_key_name.h"

std::vector<PanelKeyName> PanelKeyNames();
