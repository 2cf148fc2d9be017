#pragma once
// What tells the CH1 page from the CH2 page: channel, key, page id, tag, menu file, the item
// numbers in that channel's page order, the parameter ids and the few behaviours in which
// the two differ. Handlers read the layout instead of testing the channel.

#include <cstdint>
#include <string_view>

#include "core/state/source_ids.h"
#include "framework/tasks/task_table.h"

// Items that the two layouts share in number.
namespace channel_item {
inline constexpr int32_t kCoupling = 0;
inline constexpr int32_t kBwLimit = 1;
inline constexpr int32_t kVernier = 2;
inline constexpr int32_t kInvert = 3;
inline constexpr int32_t kProbeSet = 4;
inline constexpr int32_t kLabelSet = 5;
inline constexpr int32_t kNext = 6;
inline constexpr int32_t kBias = 7;
inline constexpr int32_t kOffsetBack = 13;
inline constexpr int32_t kVoltProbeType = 14;
inline constexpr int32_t kVoltProbe = 15;
inline constexpr int32_t kVoltCustom = 16;
inline constexpr int32_t kVoltUnit = 17;
inline constexpr int32_t kVoltBack = 20;
}  // namespace channel_item

// Menu pages in the order the layout places them.
struct ChannelPageOrder {
    int32_t label;
    int32_t keyboard;
    int32_t currentProbe;
};

// Items whose number follows the page order.
struct ChannelItems {
    int32_t labelEnable;
    int32_t lib;
    int32_t edit;
    int32_t labelBack;
    int32_t del;
    int32_t ok;
    int32_t keyboardBack;
    int32_t currentProbeType;
    int32_t currentProbe;
    int32_t currentCustom;
    int32_t currentUnit;
    int32_t currentBack;
};

struct ChannelParams {
    uint16_t coupling;
    uint16_t bwLimit;
    uint16_t vernier;
    uint16_t probe;
    uint16_t unit;
    uint16_t voltCustom;  // f32 bits, most significant byte first
    uint16_t invert;
    uint16_t voltProbeType;
    uint16_t currentProbeType;
    uint16_t currentProbe;
    uint16_t currentUnit;
    uint16_t labelEnable;
    uint16_t lib;
    uint16_t currentCustom;  // f32 bits, most significant byte first
};

struct ChannelLayout {
    int channel;
    uint16_t key;
    int32_t taskId;
    std::string_view tagName;  // of "TASK-<tag>"
    std::string_view menuFile;
    std::string_view scpiChannel;  // "CHANnel1"
    std::string_view scpiKey;      // "KEY:CH1"
    ChannelPageOrder pages;
    ChannelItems items;
    ChannelParams params;

    // Where the two pages differ.
    bool keyboardHandlerOnLabelPage;  // the Label page's knob edits the label keyboard too
    bool defaultsInvert;        // SetDefault also clears the invert parameter
    bool customOneOnDefault;    // SetDefault sets the voltage Custom item to 1.0
    bool initReassertsOnState;  // Init re-sends the vernier, sets the agreed Unit and the on state
    bool unitThroughCommand;    // the channel unit goes through hardware command 7
    bool ignoresMessage165;
    bool notifyWatchesProbe;    // Notify runs the probe watcher
};

inline constexpr ChannelLayout kCh1Layout{
    source_id::kCh1,
    40,
    task_id::kCh1,
    "CH1",
    "Ch1",
    "CHANnel1",
    "KEY:CH1",
    {3, 4, 5},
    {21, 22, 23, 27, 28, 29, 34, 35, 36, 37, 38, 41},
    {95, 96, 97, 98, 101, 102, 99, 106, 107, 108, 109, 110, 111, 370},
    true,
    false,
    true,
    true,
    false,
    true,
    false,
};

inline constexpr ChannelLayout kCh2Layout{
    source_id::kCh2,
    41,
    task_id::kCh2,
    "CH2",
    "Ch2",
    "CHANnel2",
    "KEY:CH2",
    {4, 5, 3},
    {28, 29, 30, 34, 35, 36, 41, 21, 22, 23, 24, 27},
    {120, 121, 122, 123, 126, 127, 124, 131, 132, 133, 134, 135, 136, 374},
    false,
    true,
    false,
    false,
    true,
    false,
    true,
};

inline constexpr const ChannelLayout& LayoutOf(int channel) { return channel == 0 ? kCh1Layout : kCh2Layout; }
