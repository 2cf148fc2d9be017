#pragma once
// The help topics in the order of the help files, named by the front-panel keys they explain.

#include <array>
#include <cstddef>
#include <string_view>

inline constexpr std::array<std::string_view, 22> kHelpTopicKeys = {
    "CH1",     "CH2",     "CURSOR", "MATH", "MEASURE", "Navigate", "ACQUIRE", "DISPLAY",
    "STORAGE", "UTILITY", "HOME",   "HORI", "TRIGGER", "BUS",      "PrtSc",   "DEFAULT",
    "AUTOSET", "RUNSTOP", "SINGLE", "REF",  "FORCE",   "MODE",
};

// The topic of the key with this code (every code of a key's name: MODE is 50 and 278);
// topic 0 for any other key.
size_t HelpTopicOfKey(int code);
