#pragma once
// The Measure page's part of a settings block: "TASK-MEASURE" CR LF, the 448 bytes of its
// menu values, CR LF, the five user items and the five user sources (u16 little-endian), the
// user mask (u32 little-endian), CR LF.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "measure/page/user_slots.h"

inline constexpr size_t kMeasureValueBytes = 8 * 56;
inline constexpr size_t kMeasureSlotsOffset = kMeasureValueBytes + 2;
inline constexpr size_t kMeasurePayloadBytes = kMeasureSlotsOffset + 10 + 10 + 4;
static_assert(kMeasurePayloadBytes == 474);

// The slots of a stored payload, or nothing when one names an item or a channel of none, or
// the mask disagrees with the items.
std::optional<UserSlots> ReadStoredSlots(std::span<const uint8_t> payload);
void WriteStoredSlots(std::span<uint8_t> payload, const UserSlots& slots);
// Every list value below its option count, the thresholds in range and in order, the
// histogram window inside the raster.
bool MeasureValuesValid(std::span<const uint8_t> values);
