#pragma once
// The frame lists of the CAN and LIN streams as simctl bus and board.json give them.

#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/fpga/bus_stream.h"

// "123#AABB; 01ABCDE0#01; 7FF#R2": 3 hex digits a standard identifier, 8 an extended one; after
// '#' up to 8 data bytes as hex pairs, or R and the length code of a remote frame. Empty on
// success, else why not.
std::string ParseCanFrames(std::string_view text, std::vector<CanFrame>& frames);
// "3C: 01 02; 10: AA": a 6-bit identifier, ':', 1 to 8 hex data bytes.
std::string ParseLinFrames(std::string_view text, std::vector<LinFrame>& frames);
