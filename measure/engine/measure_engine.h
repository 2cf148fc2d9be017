#pragma once
// The measurement engine's one record: every intermediate of a run and every result, per
// channel index where the engine keeps one per channel. It is held in memory only.
//
// Locks: none of its own. Every run, on the main loop or on the SCPI job worker, holds
// _SysMutex around its engine calls, so runs never overlap.

#include <array>
#include <atomic>
#include <cstdint>

#include "core/text/unit_scaling.h"
#include "measure/cursor/cursor_params_source.h"
#include "measure/engine/measure_acquisition.h"
#include "measure/engine/measure_settings_source.h"
#include "measure/engine/measure_slot.h"
#include "measure/engine/measure_vocabulary.h"

inline constexpr uint32_t kRecordSampleCount = 7000;
inline constexpr uint32_t kScreenPixels = 700;
inline constexpr size_t kSampleCopyWords = 8192;
inline constexpr size_t kTraceCopyWords = 1400;
inline constexpr size_t kMostEdges = 7000;
// Edges alternate in direction, so neither list can hold more than half of them.
inline constexpr size_t kMostEdgesOneWay = kMostEdges / 2;
inline constexpr uint16_t kNoIndex = 0xFFFF;
inline constexpr int16_t kNoRedirect = 255;
inline constexpr size_t kStatSlots = 5;
inline constexpr size_t kDvmSlots = 6;

struct ChannelScale {
    int16_t position = 0;  // code of 0 V
    float probeRatio = 0.0f;
    int16_t voltsDivIndex = 0;
    float voltsPerCode = 0.0f;
    int16_t timeDivIndex = 0;
    float secondsPerSample = 0.0f;
    float secondsPerPixel = 0.0f;
};

inline constexpr int16_t kRising = 0;
inline constexpr int16_t kFalling = 1;
inline constexpr int16_t kNoDirection = -1;

struct EdgeRecord {
    int16_t direction = kNoDirection;
    uint16_t index = kNoIndex;
};

struct EdgeBlock {
    uint16_t count = 0;
    uint16_t rising = 0;
    uint16_t falling = 0;
    std::array<EdgeRecord, kMostEdges> edges{};
};

struct EdgeLists {
    uint16_t risingCount = 0;
    uint16_t fallingCount = 0;
    std::array<uint16_t, kMostEdgesOneWay> rising{};
    std::array<uint16_t, kMostEdgesOneWay> falling{};
};

// One full period near the middle of the edge list.
struct EdgeGroup {
    std::array<EdgeRecord, 3> records{};
};

// Sample indexes of the threshold crossings around one rising and one falling edge.
struct CrossingRecord {
    uint16_t risingLower = kNoIndex;
    uint16_t risingEdge = kNoIndex;
    uint16_t risingUpper = kNoIndex;
    uint16_t fallingLower = kNoIndex;
    uint16_t fallingEdge = kNoIndex;
    uint16_t fallingUpper = kNoIndex;
};

struct LevelRecord {
    std::array<MeasureThresholds, kEngineChannels> thresholds{};
    int16_t lower = 0;
    int16_t middle = 0;
    int16_t upper = 0;
    int16_t lower2 = 0;
    int16_t middle2 = 0;
    int16_t upper2 = 0;
    int16_t highest = 0;  // highest occupied code
    int16_t lowest = 0;
    float top = 0.0f;
    float middleCode = 0.0f;
    float base = 0.0f;
    float amplitude = 0.0f;
    float highWidthSum = 0.0f;
    float highWidthCount = 0.0f;
    float lowWidthSum = 0.0f;
    float lowWidthCount = 0.0f;
};

struct MeasureWindow {
    const uint16_t* samples = nullptr;  // null: no window was set
    uint16_t first = 0;
    uint16_t last = 0;
    float pixelsPerSample = 0.0f;
    uint16_t firstDataPixel = 0;
};

// Running figures of one statistics slot, in the order of the statistics table.
struct MeasureStatRecord {
    int16_t state = 0;
    float current = 0.0f;
    float average = 0.0f;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float deviation = 0.0f;
    int32_t count = 0;
    std::array<ScaledValue, 5> scaled{};  // current, average, minimum, maximum, deviation
};

// The highest and lowest codes of a channel's last run with valid extremes.
struct ValidExtremes {
    int16_t highest = 0;
    int16_t lowest = 0;
};

// The slave edges the two delays were measured to.
struct DelayPairs {
    uint16_t rising = kNoIndex;
    uint16_t falling = kNoIndex;
};

struct MeasureChannelState {
    std::array<uint16_t, kSampleCopyWords> samples{};
    std::array<uint16_t, kTraceCopyWords> trace{};
    ChannelScale scale;
    EdgeLists lists;
    CrossingRecord crossings;
    std::array<MeasureSlot, item::kCount> displayBank{};
    std::array<MeasureSlot, item::kCount> queryBank{};
    MeasureWindow window;
    EdgeBlock edges;
    EdgeGroup group;
    ValidExtremes validExtremes;
};

// What the engine reads; bound once by the composition root.
struct MeasureInputs {
    MeasureAcquisition* acquisition = nullptr;
    const MeasureSettingsSource* settings = nullptr;
    const CursorParamsSource* cursor = nullptr;

    bool Complete() const { return acquisition != nullptr && settings != nullptr && cursor != nullptr; }
};

struct MeasureEngine {
    MeasureInputs inputs;

    std::array<double, kDvmSlots> dvmValues{};
    std::array<MeasureSlot, kDvmSlots> dvmSlots{};
    uint32_t sampleCount = kRecordSampleCount;  // n of the channel loaded last
    uint32_t pixelCount = kScreenPixels;
    CrossingRecord crossingScratch;
    std::array<MeasureChannelState, kEngineChannels> channels{};
    std::array<MeasureStatRecord, kStatSlots> stats{};
    int16_t statRedirect = kNoRedirect;
    LevelRecord levels;
    std::array<uint16_t, 256> histogram{};
    std::array<uint16_t, 2> windowColumns{};
    DelayPairs delayPairs;
    // Set around the SCPI side's runs: their results go to the query bank.
    std::atomic<uint8_t> queryRun{0};

    MeasureChannelState& Of(ChannelIndex ch) { return channels[Slot(ch)]; }
    const MeasureChannelState& Of(ChannelIndex ch) const { return channels[Slot(ch)]; }
};

inline void BindMeasureInputs(MeasureEngine& engine, const MeasureInputs& inputs) { engine.inputs = inputs; }
