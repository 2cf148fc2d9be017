// The stored form of the Measure part of a settings block: the user slots and the checks a
// loaded part passes before anything of it is taken.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "measure/page/measure_items.h"
#include "measure/page/measure_setup_block.h"
#include "platform/le_bytes.h"

namespace {

// Builds one valid stored Measure part and damages it one field at a time to see that the checks
// refuse it. The part holds an 8-byte little-endian value per menu item, followed by the user
// slots. Slots and menu values have separate checks, so each damaged copy goes to the check
// responsible for it. Every case starts from a new good part, which leaves a single cause for the
// refusal.
std::vector<uint8_t> GoodPayload()
{
    std::vector<uint8_t> payload(kMeasurePayloadBytes, 0);
    const auto put = [&](int32_t itemId, uint64_t value) { StoreLe<uint64_t>(payload, static_cast<size_t>(itemId) * 8, value); };
    put(measure_item::kLower, 10);
    put(measure_item::kMiddle, 50);
    put(measure_item::kUpper, 90);
    put(measure_item::kHoriLimitL, 10);
    put(measure_item::kHoriLimitR, 690);
    put(measure_item::kVertLimitT, 120);
    put(measure_item::kVertLimitB, 150);
    // Only slot 0 is filled, so the other four can serve as the empty slots of the cases below.
    UserSlots slots;
    AddUserItem(slots, 5, 0, 0);
    WriteStoredSlots(payload, slots);
    return payload;
}

TEST(MeasureSetupBlock, SlotsRoundTrip)
{
    const std::vector<uint8_t> payload = GoodPayload();
    const std::optional<UserSlots> slots = ReadStoredSlots(payload);
    ASSERT_TRUE(slots);
    EXPECT_EQ(slots->items[0], 5);
    EXPECT_EQ(slots->items[1], kEmptyUserSlot);
    EXPECT_EQ(slots->mask, 1u);
    EXPECT_TRUE(MeasureValuesValid(std::span(payload).first(kMeasureValueBytes)));
}

TEST(MeasureSetupBlock, BadValuesAreRefused)
{
    struct Case {
        size_t offset;
        uint8_t byte;
        const char* what;
    };
    // Offsets within the slot area: five 2-byte items take bytes 0 to 9, five 2-byte source pairs
    // take 10 to 19 with the master before the slave, and the mask starts at 20. Mask 0x21 sets
    // bit 5, past the last slot, and 0x03 claims slot 1, which is empty.
    const Case cases[] = {
        {kMeasureSlotsOffset + 0, 0x7F, "an item above 35"},
        {kMeasureSlotsOffset + 10, 0x02, "master channel 2"},
        {kMeasureSlotsOffset + 11, 0x0F, "slave channel 15"},
        {kMeasureSlotsOffset + 20, 0x21, "a mask bit past slot 4"},
        {kMeasureSlotsOffset + 20, 0x03, "a mask bit of an empty slot"},
        {kMeasureValueBytes, 'x', "no line end after the values"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> payload = GoodPayload();
        payload[c.offset] = c.byte;
        EXPECT_FALSE(ReadStoredSlots(payload)) << c.what;
    }
    // Some values are wrong only in relation to others: a lower threshold of 95 is within the
    // range but lies above the middle one at 50.
    const struct {
        int32_t itemId;
        uint64_t value;
    } values[] = {{measure_item::kMasterSrc, 3},   {measure_item::kIndicatorSel, 36}, {measure_item::kDvmMode, 3},
                  {measure_item::kWhen, 4},        {measure_item::kLower, 95},        {measure_item::kUpper, 96},
                  {measure_item::kHoriLimitR, 701}, {measure_item::kVertLimitB, 200}, {measure_item::kHistogram, 3}};
    for (const auto& v : values) {
        std::vector<uint8_t> payload = GoodPayload();
        StoreLe<uint64_t>(payload, static_cast<size_t>(v.itemId) * 8, v.value);
        EXPECT_FALSE(MeasureValuesValid(std::span(payload).first(kMeasureValueBytes))) << v.itemId;
    }
    const std::vector<uint8_t> good = GoodPayload();
    // A part that is one byte short is refused as a whole.
    EXPECT_FALSE(ReadStoredSlots(std::span(good).first(kMeasurePayloadBytes - 1)));
}

}  // namespace
