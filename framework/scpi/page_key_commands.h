#pragma once
// The "KEY:<page key>", ":LOCK" and ":LOCK?" commands every page offers for its own key.

#include <cstdint>
#include <optional>

#include "core/panel/front_panel.h"
#include "framework/scpi/scpi.h"
#include "framework/scpi/scpi_parameters.h"

inline void PostPageKey(FrontPanel& panel, uint16_t code) { panel.PostKeyEvent(code, 0); }

// -1 for a parameter that is none of OFF, ON, 0 and 1.
inline int SetPageKeyLock(FrontPanel& panel, uint16_t code, const char* parameter)
{
    const std::optional<int16_t> flag = FindKeywordValue(kScpiOnOffKeywords, parameter);
    if (!flag)
        return -1;
    panel.SetKeyLock(code, *flag);
    return 0;
}

inline void ReplyPageKeyLock(const FrontPanel& panel, uint16_t code)
{
    scpi::ReplyText(panel.GetKeyLock(code) == 1 ? "1" : "0");
}
