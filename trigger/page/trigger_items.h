#pragma once
// The Trigger page's menu as data: its item indexes, the trigger types with their pages and
// source items, and the kind of every item, which decides its handler.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/state/run_codes.h"

namespace trigger_type {
inline constexpr int kEdge = 0;
inline constexpr int kPulse = 1;
inline constexpr int kVideo = 2;
inline constexpr int kSlope = 3;
inline constexpr int kRunt = 4;
inline constexpr int kWindow = 5;
inline constexpr int kDelay = 6;
inline constexpr int kTimeOut = 7;
inline constexpr int kDuration = 8;
inline constexpr int kSetupHold = 9;
inline constexpr int kNthEdge = 10;
inline constexpr int kPattern = 11;
inline constexpr int kRs232 = kFirstBusTriggerType;
inline constexpr int kI2c = 13;
inline constexpr int kSpi = 14;
inline constexpr int kCan = 15;
inline constexpr int kLin = 16;
inline constexpr int kCount = 17;
inline constexpr int kFirstBus = kRs232;
}  // namespace trigger_type

namespace trigger_item {
inline constexpr int32_t kType = 0;
inline constexpr int32_t kEdgeSource = 1;
inline constexpr int32_t kEdgeSlope = 2;
inline constexpr int32_t kPulseTypeMain = 7;
inline constexpr int32_t kPulseTypePara = 14;
inline constexpr int32_t kPulseSource = 15;
inline constexpr int32_t kPulsePolarity = 16;
inline constexpr int32_t kVideoSource = 29;
inline constexpr int32_t kVideoStandard = 30;
inline constexpr int32_t kVideoSync = 31;
inline constexpr int32_t kVideoLine = 32;
inline constexpr int32_t kSlopeSource = 43;
inline constexpr int32_t kSlopePolarity = 49;
inline constexpr int32_t kSlopeThreshold = 50;
inline constexpr int32_t kRuntSource = 64;
inline constexpr int32_t kRuntPolarity = 65;
inline constexpr int32_t kRuntLevel = 66;
inline constexpr int32_t kWindowSource = 78;
inline constexpr int32_t kWindowSlope = 79;
inline constexpr int32_t kWindowPosition = 80;
inline constexpr int32_t kWindowLevel = 81;
inline constexpr int32_t kWindowTime = 82;
inline constexpr int32_t kDelayCommonSet = 93;
inline constexpr int32_t kDelaySource1 = 99;
inline constexpr int32_t kDelayEdge1 = 100;
inline constexpr int32_t kDelaySource2 = 101;
inline constexpr int32_t kDelayEdge2 = 102;
inline constexpr int32_t kDelayCommonSet2 = 105;
inline constexpr int32_t kTimeOutSource = 113;
inline constexpr int32_t kTimeOutSlope = 114;
inline constexpr int32_t kTimeOutTime = 115;
inline constexpr int32_t kTimeOutCommonSet = 116;
inline constexpr int32_t kDurationSource = 127;
inline constexpr int32_t kDurationCode = 128;
inline constexpr int32_t kSetupHoldDataSource = 141;
inline constexpr int32_t kSetupHoldCode = 142;
inline constexpr int32_t kSetupHoldClockSource = 143;
inline constexpr int32_t kSetupHoldEdge = 144;
inline constexpr int32_t kSetupHoldSelect = 145;
inline constexpr int32_t kSetupHoldTime = 147;
inline constexpr int32_t kNthEdgeSource = 162;
inline constexpr int32_t kNthEdgeSlope = 163;
inline constexpr int32_t kNthEdgeIdle = 164;
inline constexpr int32_t kNthEdgeCount = 165;
inline constexpr int32_t kPatternSource = 169;
inline constexpr int32_t kPatternCode = 170;
inline constexpr int32_t kMode = 175;
inline constexpr int32_t kCoupling = 176;
inline constexpr int32_t kWhenSel = 182;
inline constexpr int32_t kLowLimit = 183;
inline constexpr int32_t kUppLimit = 184;
inline constexpr int32_t kRs232Source = 197;
inline constexpr int32_t kRs232Baud = 198;
inline constexpr int32_t kRs232SpecialBps = 199;
inline constexpr int32_t kRs232Polarity = 200;
inline constexpr int32_t kRs232DataWide = 201;
inline constexpr int32_t kRs232BitSeq = 203;
inline constexpr int32_t kRs232StopBit = 204;
inline constexpr int32_t kRs232Parity = 205;
inline constexpr int32_t kRs232When = 206;
inline constexpr int32_t kRs232Data = 207;
inline constexpr int32_t kI2cScl = 225;
inline constexpr int32_t kI2cSda = 226;
inline constexpr int32_t kI2cDirection = 227;
inline constexpr int32_t kI2cWhen = 228;
inline constexpr int32_t kI2cAddrMode = 238;
inline constexpr int32_t kI2cAddrHex = 239;
inline constexpr int32_t kI2cReserved = 240;
inline constexpr int32_t kI2cDataBytes = 245;
inline constexpr int32_t kI2cDataHex = 246;
inline constexpr int32_t kBusState = 252;
inline constexpr int32_t kDisType = 253;
inline constexpr int32_t kEventTable = 254;
inline constexpr int32_t kVerPos = 255;
inline constexpr int32_t kInputName = 259;
inline constexpr int32_t kSpiSclk = 274;
inline constexpr int32_t kSpiData = 276;
inline constexpr int32_t kSpiClockEdge = 278;
inline constexpr int32_t kSpiDataPolarity = 280;
inline constexpr int32_t kSpiBitSeq = 281;
inline constexpr int32_t kSpiBitWide = 282;
inline constexpr int32_t kSpiWhen = 283;
inline constexpr int32_t kSpiReserved = 284;
inline constexpr int32_t kSpiMisoPolarity = 285;
inline constexpr int32_t kSpiIdleTime = 287;
inline constexpr int32_t kSpiDataLen = 288;
inline constexpr int32_t kSpiDataText = 289;
inline constexpr int32_t kCanSource = 316;
inline constexpr int32_t kCanSourceType = 317;
inline constexpr int32_t kCanWhen = 319;
inline constexpr int32_t kCanBaud = 323;
inline constexpr int32_t kCanSpecialBps = 324;
inline constexpr int32_t kCanFormat = 329;
inline constexpr int32_t kCanIdText = 330;
inline constexpr int32_t kCanDirection = 331;
inline constexpr int32_t kCanBytes = 336;
inline constexpr int32_t kCanDataText = 337;
inline constexpr int32_t kLinSource = 351;
inline constexpr int32_t kLinPolarityType = 352;
inline constexpr int32_t kLinVersion = 354;
inline constexpr int32_t kLinIdParity = 355;
inline constexpr int32_t kLinBaud = 357;
inline constexpr int32_t kLinSpecialBps = 358;
inline constexpr int32_t kLinWhen = 359;
inline constexpr int32_t kLinDataLeng = 364;
inline constexpr int32_t kLinDataLengValue = 365;
inline constexpr int32_t kLinIdText = 371;
inline constexpr int32_t kLinBytes = 378;
inline constexpr int32_t kLinDataText = 379;
inline constexpr int32_t kLinErrorKind = 385;
inline constexpr int32_t kDecodeType = 392;
inline constexpr int32_t kDecodeParaSet = 393;
}  // namespace trigger_item

// Menu pages by number.
namespace trigger_menu_page {
inline constexpr int32_t kCommonSet = 25;
inline constexpr int32_t kWhen = 26;
inline constexpr int32_t kDecodeBus = 36;
inline constexpr int32_t kDecodeSave = 37;
inline constexpr int32_t kStorageInput = 42;
inline constexpr int32_t kStorageSave = 43;
inline constexpr int32_t kDecode = 56;
inline constexpr int32_t kLast = 56;
}  // namespace trigger_menu_page

// What an item does when its key comes.
enum class TriggerItemKind : uint8_t {
    kType,       // the trigger type: TriggerTypeSelect
    kParaSet,    // walks the type's knob list: ParaSetKnob
    kList,       // a list: MenuModel::ApplyKey
    kLink,       // shows the page of its target item
    kBackToSaved,  // shows the page saved before "Common Set", "When" or an editor page
    kCommonSet,  // saves the page, shows "Common Set"
    kWhen,       // saves the page, shows "When"
    kNoOp,       // does nothing: "AutoDecode" and the empty items of the second pages
    kHook,       // a value or action whose editor comes with its own unit; nothing yet
};

struct TriggerItemRow {
    int32_t itemId;
    std::string_view label;
    TriggerItemKind kind;
    uint64_t flags;
    uint32_t storage;
    uint32_t options;  // list items
    uint16_t param;
    int32_t target;  // kLink: the item whose page is shown
};

// Every item of pages 0..56 that is not an unused slot, in item order.
std::span<const TriggerItemRow> TriggerItemRows();
// The row of an item; none for an unused slot.
std::optional<TriggerItemRow> FindTriggerItem(int32_t itemId);

struct TriggerTypeRow {
    int32_t mainType;   // the "Type" item of the type's main page
    int32_t paraType;   // the "Type" item of its parameter page
    int32_t source;     // its source item (the level-target source of the two-source types)
};
inline constexpr std::array<TriggerTypeRow, trigger_type::kCount> kTriggerTypes{{
    {0, 0, 1},       {7, 14, 15},     {28, 28, 29},    {35, 42, 43},    {56, 63, 64},    {70, 77, 78},
    {91, 98, 99},    {112, 112, 113}, {119, 126, 127}, {133, 140, 141}, {154, 161, 162}, {168, 168, 169},
    {189, 196, 197}, {217, 224, 225}, {266, 273, 274}, {308, 315, 316}, {343, 350, 351},
}};

// The type's row; Edge's for a value outside 0..16.
constexpr const TriggerTypeRow& TypeRow(int type)
{
    return kTriggerTypes[type >= 0 && type < trigger_type::kCount ? static_cast<size_t>(type) : 0];
}

// The main-page "Type" items, then the parameter-page ones that differ; each list ends with -1.
inline constexpr std::array<int16_t, 18> kMainTypeItems{0,   7,   28,  35,  56,  70,  91,  112, 119,
                                                        133, 154, 168, 189, 217, 266, 308, 343, -1};
inline constexpr std::array<int16_t, 15> kParaTypeItems{14,  21,  42,  63,  77,  98,  126, 140,
                                                        161, 196, 224, 273, 315, 350, -1};
