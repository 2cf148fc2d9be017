#pragma once
// The run-information record: the system-state block followed by the per-source vertical,
// horizontal and trigger-level records. It is a stored format (setup files, reference
// waveform files), so it is kept as a byte image and read through typed little-endian fields.

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/text/unit_scaling.h"
#include "core/util/le_bytes.h"

inline constexpr size_t kStateBlockSize = 3344;
inline constexpr size_t kSourceCount = 11;
inline constexpr size_t kVerticalRecordSize = 152;
inline constexpr size_t kHorizontalRecordSize = 1416;
inline constexpr size_t kTrigLevelRecordSize = 80;
inline constexpr size_t kTrigLevelRecordCount = 6;
inline constexpr size_t kVerticalRecordsOffset = kStateBlockSize;
inline constexpr size_t kHorizontalRecordsOffset =
    kVerticalRecordsOffset + kSourceCount * kVerticalRecordSize;
inline constexpr size_t kTrigLevelRecordsOffset =
    kHorizontalRecordsOffset + kSourceCount * kHorizontalRecordSize;
inline constexpr size_t kRunInfoReservedOffset =
    kTrigLevelRecordsOffset + kTrigLevelRecordCount * kTrigLevelRecordSize;
inline constexpr size_t kRunInfoSize = 21384;

static_assert(kVerticalRecordsOffset == 3344);
static_assert(kHorizontalRecordsOffset == 5016);
static_assert(kTrigLevelRecordsOffset == 20592);
static_assert(kRunInfoReservedOffset == 21072);
static_assert(kRunInfoSize - kRunInfoReservedOffset == 312);

// Guarded by _SysMutex, except the settled flag and its count, which the frame interrupt
// sets; those two are reached only through atomic accessors (SysRunState, SnapshotRunInfo).
struct alignas(8) _SysRunInfo {
    std::array<uint8_t, kRunInfoSize> bytes{};
};
static_assert(sizeof(_SysRunInfo) == kRunInfoSize);

constexpr size_t VerticalRecordOffset(size_t source)
{
    return kVerticalRecordsOffset + source * kVerticalRecordSize;
}
constexpr size_t HorizontalRecordOffset(size_t record)
{
    return kHorizontalRecordsOffset + record * kHorizontalRecordSize;
}
constexpr size_t TrigLevelRecordOffset(size_t source)
{
    return kTrigLevelRecordsOffset + source * kTrigLevelRecordSize;
}

// Where a field lies, for the layout checks.
struct FieldExtent {
    size_t offset;
    size_t size;
    size_t alignment;
};

// A little-endian scalar at a byte offset (from the start of the image or of a record).
template <LeScalar T>
struct LeField {
    size_t offset;
    constexpr FieldExtent Extent() const { return {offset, sizeof(T), sizeof(T)}; }
};

// A field of a record, as a field of the whole image.
template <LeScalar T>
constexpr LeField<T> InVerticalRecord(size_t source, LeField<T> field)
{
    return {VerticalRecordOffset(source) + field.offset};
}
template <LeScalar T>
constexpr LeField<T> InHorizontalRecord(size_t record, LeField<T> field)
{
    return {HorizontalRecordOffset(record) + field.offset};
}

// `count` scalars, `stride` bytes apart.
template <LeScalar T>
struct LeFieldArray {
    size_t offset;
    size_t count;
    size_t stride = sizeof(T);
    constexpr LeField<T> At(size_t i) const { return {offset + i * stride}; }
    constexpr FieldExtent Extent() const
    {
        return {offset, (count - 1) * stride + sizeof(T), sizeof(T)};
    }
};

// A zero-padded text of at most size - 1 characters.
struct TextField {
    size_t offset;
    size_t size;
    constexpr FieldExtent Extent() const { return {offset, size, 1}; }
};

struct TextFieldArray {
    size_t offset;
    size_t count;
    size_t size;
    constexpr TextField At(size_t i) const { return {offset + i * size, size}; }
    constexpr FieldExtent Extent() const { return {offset, count * size, 1}; }
};

// A time as {i32 seconds; i32 microseconds}, never the host's timeval.
struct TimeValue {
    int32_t seconds = 0;
    int32_t microseconds = 0;
    friend bool operator==(const TimeValue&, const TimeValue&) = default;
};
struct TimeValueField {
    size_t offset;
    constexpr FieldExtent Extent() const { return {offset, 8, 4}; }
};

// A ScaledValue as {f64 value; u16 code; 6 zero bytes}.
struct ScaledValueField {
    size_t offset;
    constexpr FieldExtent Extent() const { return {offset, 16, 8}; }
};
struct ScaledValueFieldArray {
    size_t offset;
    size_t count;
    constexpr ScaledValueField At(size_t i) const { return {offset + i * 16}; }
    constexpr FieldExtent Extent() const { return {offset, count * 16, 8}; }
};

// A block of bytes that is copied whole.
struct ByteBlock {
    size_t offset;
    size_t size;
    constexpr FieldExtent Extent() const { return {offset, size, 1}; }
};

template <LeScalar T>
T Load(std::span<const uint8_t> bytes, LeField<T> field)
{
    return LoadLe<T>(bytes, field.offset);
}
template <LeScalar T>
void Store(std::span<uint8_t> bytes, LeField<T> field, T value)
{
    StoreLe<T>(bytes, field.offset, value);
}

TimeValue Load(std::span<const uint8_t> bytes, TimeValueField field);
void Store(std::span<uint8_t> bytes, TimeValueField field, TimeValue value);
ScaledValue Load(std::span<const uint8_t> bytes, ScaledValueField field);
void Store(std::span<uint8_t> bytes, ScaledValueField field, const ScaledValue& value);
// The text up to its first zero byte or the end of the field.
std::string_view Load(std::span<const uint8_t> bytes, TextField field);
// Clears the field and copies at most size - 1 characters, so the text stays terminated.
void Store(std::span<uint8_t> bytes, TextField field, std::string_view text);

// The settled flag (i16 at 1024) and its count (u32 at 1028), which the frame interrupt
// writes: lock-free, so safe in a signal handler. Host-order words are the stored order only
// on a little-endian host, which every board and desktop this runs on is.
static_assert(std::endian::native == std::endian::little);
static_assert(std::atomic_ref<int16_t>::is_always_lock_free);
static_assert(std::atomic_ref<uint32_t>::is_always_lock_free);
std::atomic_ref<int16_t> SettledFlagWord(_SysRunInfo& info);
std::atomic_ref<uint32_t> SettledCountWord(_SysRunInfo& info);

// The bytes of [0, end) that are not one of those two words, as {offset, length} ranges; for
// code that copies or clears the block around them.
struct ByteRange {
    size_t offset;
    size_t length;
};
std::array<ByteRange, 3> RangesAroundSettledWords(size_t end);

// The whole record as it is stored; the words the frame interrupt writes are read atomically.
// The caller holds _SysMutex.
void SnapshotRunInfo(_SysRunInfo& from, std::span<uint8_t, kRunInfoSize> out);

// Fields that lie inside a region, naturally aligned and in strictly increasing order without
// overlap: what the layout tables are checked against at compile time.
template <size_t N>
constexpr bool IsOrderedLayout(const std::array<FieldExtent, N>& fields, size_t regionSize)
{
    size_t end = 0;
    for (const FieldExtent& f : fields) {
        if (f.offset < end || f.offset % f.alignment != 0 || f.offset + f.size > regionSize)
            return false;
        end = f.offset + f.size;
    }
    return true;
}
