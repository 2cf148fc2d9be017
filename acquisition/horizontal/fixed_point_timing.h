#pragma once
// The FPGA's timing registers take a value as its integer part shifted left by 10, ORed with
// the thousandths of its fraction. The thousandths are rounded on the fourth decimal, and a
// fraction that rounds up to 1000 stays there: the FPGA expects the carry not to reach the
// integer part.

#include <cmath>
#include <cstdint>

inline uint32_t FixedPointTiming(double value)
{
    const auto whole = static_cast<uint32_t>(static_cast<int64_t>(value));
    const auto tenThousandths = static_cast<int64_t>(std::trunc(value * 10000.0)) % 10000;
    const int64_t thousandths = tenThousandths / 10 + (tenThousandths % 10 >= 5 ? 1 : 0);
    return whole << 10 | static_cast<uint32_t>(thousandths);
}
