#pragma once
// The channel page's menu as the page builds it before its file is read: six menu pages in
// the layout's order, the handlers bound to the page of the layout's channel.

#include <memory>

#include "framework/menu/menu_block.h"
#include "pages/channel/channel_layout.h"

// Option counts of the list items.
namespace channel_options {
inline constexpr uint32_t kCoupling = 3;
inline constexpr uint32_t kBwLimit = 2;
inline constexpr uint32_t kVernier = 2;
inline constexpr uint32_t kInvert = 2;
inline constexpr uint32_t kProbeType = 2;
inline constexpr uint32_t kVoltProbe = 9;
inline constexpr uint32_t kUnit = 4;
inline constexpr uint32_t kCurrentProbe = 5;
inline constexpr uint32_t kLabelEnable = 2;
inline constexpr uint32_t kLib = 13;
}  // namespace channel_options

inline constexpr int kChannelMenuPages = 6;

// Options of the Unit items and of the ProbeType items.
inline constexpr int kUnitVolts = 0;
inline constexpr int kUnitAmperes = 1;
inline constexpr int kVoltageProbe = 0;
inline constexpr int kCurrentProbe = 1;
inline constexpr int kCustomCurrentProbe = 4;
inline constexpr int kCustomLib = 12;

// Disabled-option masks of the Unit items: A off on the voltage page, only A on the current.
inline constexpr uint32_t kNoAmperesMask = 1u << kUnitAmperes;
inline constexpr uint32_t kOnlyAmperesMask = ((1u << channel_options::kUnit) - 1) & ~kNoAmperesMask;

std::unique_ptr<MenuBlock> MakeChannelBlock(const ChannelLayout& layout);
