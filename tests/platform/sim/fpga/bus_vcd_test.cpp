// The value change dump of a bus window: a wire for each input that carried the stream, named
// as the panel names it, value changes at sample instants.

#include <gtest/gtest.h>

#include <string>

#include "platform/sim/fpga/bus_vcd.h"

namespace {

TEST(BusVcdTest, EachCarryingInputIsAWireAtItsSampleInstants)
{
    BusWindow window;
    window.count = 100;
    window.tsNs = 20;
    window.lines[0] = SlicedLine{true, {10, 30}};
    window.lines[2] = SlicedLine{false, {30}};
    EXPECT_EQ(BusWindowVcd(window),
              "$timescale 1 ns $end\n$scope module bus $end\n"
              "$var wire 1 ! CH1 $end\n$var wire 1 # EXT $end\n"
              "$upscope $end\n$enddefinitions $end\n"
              "#0\n1!\n0#\n"
              "#200\n0!\n"
              "#600\n1!\n1#\n"
              "#2000\n");
}

}  // namespace
