#pragma once
// One hardware command as the pages fill it: the command id, a second word and the argument
// cells. Kept in memory only; the layout mirrors the pages' 88-byte command record.

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kHwCommandCells = 20;

struct HwCommand {
    uint32_t id = 0;
    uint32_t word1 = 0;  // carried along; no handler reads it
    std::array<uint32_t, kHwCommandCells> cells{};

    // Channel or source number, flag or mode: the signed low half of cell 0.
    int16_t A() const { return static_cast<int16_t>(cells[0] & 0xFFFFu); }
    // The value: the signed low half of cell 2 (cell 1 is not read).
    int16_t B() const { return static_cast<int16_t>(cells[2] & 0xFFFFu); }
    // Cell 0 whole, for the commands that carry one 32-bit value.
    uint32_t Word() const { return cells[0]; }

    static HwCommand Make(uint32_t id, int a, int b = 0)
    {
        HwCommand command;
        command.id = id;
        command.cells[0] = static_cast<uint16_t>(a);
        command.cells[2] = static_cast<uint16_t>(b);
        return command;
    }
};

// Command ids with a handler.
namespace hw_cmd {
inline constexpr uint32_t kChannelOnOff = 0;
inline constexpr uint32_t kChannelRefresh = 1;
inline constexpr uint32_t kCoupling = 2;
inline constexpr uint32_t kBwLimit = 3;
inline constexpr uint32_t kVernier = 4;
inline constexpr uint32_t kProbe = 5;
inline constexpr uint32_t kInvert = 6;
inline constexpr uint32_t kUnit = 7;
inline constexpr uint32_t kAcquireType = 9;
inline constexpr uint32_t kZoom = 10;
inline constexpr uint32_t kHorizontalWord = 11;
inline constexpr uint32_t kKeepWindow = 12;
inline constexpr uint32_t kDisplayType = 13;
inline constexpr uint32_t kXyMode = 14;
inline constexpr uint32_t kRefreshMode = 15;
inline constexpr uint32_t kResetTraces = 16;
inline constexpr uint32_t kTriggerApply = 17;
}  // namespace hw_cmd
