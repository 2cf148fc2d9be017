#pragma once
// The words every part of the measurement engine shares: the three ways a source is numbered,
// the 36 items with their names, the statistics kinds and the item lists.

#include <array>
#include <cstdint>
#include <optional>

#include "core/state/source_ids.h"

// How the Measure page's "MasterSrc"/"SlaveSrc" items and the command keywords number a source.
enum class SourceOption : uint8_t { kCh1 = 0, kCh2 = 1, kMath = 2 };

// The engine's own index of its per-channel storage. Index 2 has storage but no source.
enum class ChannelIndex : uint8_t { kCh1 = 0, kCh2 = 1, kSpare = 2, kMath = 3 };
inline constexpr int kEngineChannels = 4;

// A source as the vertical and horizontal systems and the cursor record number it.
enum class SourceNumber : uint8_t {
    kCh1 = source_id::kCh1,
    kCh2 = source_id::kCh2,
    kMath = source_id::kMath,
    kRefA = source_id::kRefA,
    kRefB = source_id::kRefB,
};

// Source option -> channel index.
inline constexpr std::array<int16_t, 3> MeasureSourceMap{0, 1, 3};

inline constexpr bool IsEngineChannel(ChannelIndex ch) { return static_cast<int>(ch) < kEngineChannels; }
inline constexpr size_t Slot(ChannelIndex ch) { return static_cast<size_t>(ch); }
inline constexpr bool IsInputChannel(ChannelIndex ch) { return ch == ChannelIndex::kCh1 || ch == ChannelIndex::kCh2; }

inline constexpr ChannelIndex ChannelOf(SourceOption option)
{
    return static_cast<ChannelIndex>(MeasureSourceMap[static_cast<size_t>(option)]);
}

// The acquisition whose run status a channel follows: CH2 the second, the others the first.
inline constexpr int AcquisitionOf(ChannelIndex ch) { return ch == ChannelIndex::kCh2 ? 1 : 0; }

// The source behind a channel index; none for the spare index or one out of range.
std::optional<SourceNumber> SourceOf(ChannelIndex ch);

// Item ids, in the order of the item table.
namespace item {
inline constexpr int kMax = 0;
inline constexpr int kMin = 1;
inline constexpr int kHigh = 2;
inline constexpr int kLow = 3;
inline constexpr int kAmpl = 4;
inline constexpr int kPkPk = 5;
inline constexpr int kMiddle = 6;
inline constexpr int kMean = 7;
inline constexpr int kCycMean = 8;
inline constexpr int kRms = 9;
inline constexpr int kCycRms = 10;
inline constexpr int kAcRms = 11;
inline constexpr int kPeriod = 12;
inline constexpr int kFreq = 13;
inline constexpr int kRise = 14;
inline constexpr int kFall = 15;
inline constexpr int kRiseDelay = 16;
inline constexpr int kFallDelay = 17;
inline constexpr int kPwidth = 18;
inline constexpr int kNwidth = 19;
inline constexpr int kFrfr = 20;
inline constexpr int kFrff = 21;
inline constexpr int kFffr = 22;
inline constexpr int kFfff = 23;
inline constexpr int kFrlf = 24;
inline constexpr int kFrlr = 25;
inline constexpr int kFflr = 26;
inline constexpr int kFflf = 27;
inline constexpr int kPduty = 28;
inline constexpr int kNduty = 29;
inline constexpr int kArea = 30;
inline constexpr int kCycArea = 31;
inline constexpr int kOverSht = 32;
inline constexpr int kPersht = 33;
inline constexpr int kPhase = 34;
inline constexpr int kPulse = 35;
inline constexpr int kCount = 36;
}  // namespace item

inline constexpr bool IsItem(int id) { return id >= 0 && id < item::kCount; }

struct NamedId {
    char name[20];
    uint32_t id;
};

extern const std::array<NamedId, item::kCount> MeasureItemTable;
extern const std::array<NamedId, 6> MeasureStatTable;

// Items measured from one channel, and from a master and a slave channel.
inline constexpr std::array<uint16_t, 25> SingleSourceItems{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                                            13, 14, 15, 18, 19, 28, 29, 30, 31, 32, 33, 35};
inline constexpr std::array<uint16_t, 11> TwoSourceItems{16, 17, 20, 21, 22, 23, 24, 25, 26, 27, 34};

constexpr bool IsTwoSourceItem(int id)
{
    for (const uint16_t two : TwoSourceItems)
        if (two == id)
            return true;
    return false;
}

// The Measure menu's "ClearPara1".."ClearPara5" item indexes, one per statistics slot.
inline constexpr std::array<uint16_t, 5> StatRowItemIndexes{42, 43, 44, 45, 46};
