/*
 * Moves typed values in and out of the run-information byte image and gives lock-free access to
 * the two words an interrupt writes. The field's type picks the Load or Store overload, which
 * touches only the bytes that field spans. SnapshotRunInfo combines both ways: plain copies around
 * the two words, atomic reads for the words themselves.
 */
#include "core/state/sys_run_info.h"

#include <algorithm>
#include <cstring>

#include "core/state/sys_run_info_layout.h"

namespace {

constexpr size_t kScaledCodeOffset = 8;
constexpr size_t kScaledPadOffset = 10;
constexpr size_t kScaledSize = 16;

template <typename T>
T* WordIn(_SysRunInfo& info, LeField<T> field)
{
    // Covers only the image's own alignment; the field's offset must also be a multiple of the
    // word's size, as 1024 and 1028 are.
    static_assert(alignof(_SysRunInfo) % std::atomic_ref<T>::required_alignment == 0);
    return reinterpret_cast<T*>(info.bytes.data() + field.offset);
}

}  // namespace

TimeValue Load(std::span<const uint8_t> bytes, TimeValueField field)
{
    return {LoadLe<int32_t>(bytes, field.offset), LoadLe<int32_t>(bytes, field.offset + 4)};
}

void Store(std::span<uint8_t> bytes, TimeValueField field, TimeValue value)
{
    StoreLe<int32_t>(bytes, field.offset, value.seconds);
    StoreLe<int32_t>(bytes, field.offset + 4, value.microseconds);
}

ScaledValue Load(std::span<const uint8_t> bytes, ScaledValueField field)
{
    return {LoadLe<double>(bytes, field.offset),
            LoadLe<uint16_t>(bytes, field.offset + kScaledCodeOffset)};
}

void Store(std::span<uint8_t> bytes, ScaledValueField field, const ScaledValue& value)
{
    StoreLe<double>(bytes, field.offset, value.value);
    StoreLe<uint16_t>(bytes, field.offset + kScaledCodeOffset, value.code);
    // Zeroes bytes 10 to 15 of the field, so nothing old stays in the stored record.
    std::fill_n(bytes.begin() + static_cast<ptrdiff_t>(field.offset + kScaledPadOffset),
                kScaledSize - kScaledPadOffset, uint8_t{0});
}

std::string_view Load(std::span<const uint8_t> bytes, TextField field)
{
    const auto* text = reinterpret_cast<const char*>(bytes.data() + field.offset);
    // The view points into the image, so a later Store to this field changes what it shows.
    return {text, ::strnlen(text, field.size)};
}

void Store(std::span<uint8_t> bytes, TextField field, std::string_view text)
{
    const std::span<uint8_t> slot = bytes.subspan(field.offset, field.size);
    // The slot is cleared before the copy, so the text must not be a view of this same field. Ten
    // characters put into an 8-byte field keep seven and a zero.
    std::fill(slot.begin(), slot.end(), uint8_t{0});
    const size_t length = std::min(text.size(), field.size - 1);
    std::copy_n(text.begin(), length, slot.begin());
}

std::atomic_ref<int16_t> SettledFlagWord(_SysRunInfo& info)
{
    return std::atomic_ref<int16_t>(*WordIn(info, state_field::kSettledFlag));
}

std::atomic_ref<uint32_t> SettledCountWord(_SysRunInfo& info)
{
    return std::atomic_ref<uint32_t>(*WordIn(info, state_field::kSettledCount));
}

std::array<ByteRange, 3> RangesAroundSettledWords(size_t end)
{
    constexpr size_t flag = state_field::kSettledFlag.offset;
    constexpr size_t count = state_field::kSettledCount.offset;
    static_assert(flag + 2 <= count);
    // An end of 21384 gives {0, 1024}, {1026, 2} and {1032, 20352}. The end must be at least 1032,
    // or the last unsigned length wraps.
    return {ByteRange{0, flag}, ByteRange{flag + 2, count - flag - 2},
            ByteRange{count + 4, end - count - 4}};
}

void SnapshotRunInfo(_SysRunInfo& from, std::span<uint8_t, kRunInfoSize> out)
{
    for (const ByteRange& range : RangesAroundSettledWords(kRunInfoSize))
        std::memcpy(out.data() + range.offset, from.bytes.data() + range.offset, range.length);
    // The flag and the count are loaded one after the other: each is whole, but they are not taken
    // at one instant.
    StoreLe<int16_t>(out, state_field::kSettledFlag.offset,
                     SettledFlagWord(from).load(std::memory_order_relaxed));
    StoreLe<uint32_t>(out, state_field::kSettledCount.offset,
                      SettledCountWord(from).load(std::memory_order_relaxed));
}
