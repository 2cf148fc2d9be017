#pragma once
// One value of the virtual FPGA's decoded state ("adc0_reg22 0xC730", "dac1 2000").

#include <string>
#include <string_view>

#include "platform/sim/fpga/virtual_fpga.h"

// The value of the "name value" line; empty when there is none.
inline std::string FpgaStateValue(VirtualFpga& fpga, std::string_view name)
{
    for (const std::string& line : fpga.StateLines())
        if (line.size() > name.size() && line.starts_with(name) && line[name.size()] == ' ')
            return line.substr(name.size() + 1);
    return {};
}
