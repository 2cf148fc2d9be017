/*
 * Picks the menu items the multipurpose knob steps through: an index selects a span over a static
 * list, so callers neither copy nor free it. Items 182 to 184 recur in several lists because those
 * trigger types share one When page. An index past the table yields the same lone -1 as a type
 * with nothing to walk.
 */
#include "trigger/page/trigger_knob_lists.h"

namespace {

constexpr int32_t kNone[] = {-1};
constexpr int32_t kPulse[] = {15, 16, 182, 183, 184, -1};
constexpr int32_t kVideo[] = {29, 30, 31, 32, -1};
constexpr int32_t kSlope[] = {43, 49, 50, 182, 183, 184, -1};
constexpr int32_t kRunt[] = {64, 65, 66, 182, 183, 184, -1};
constexpr int32_t kWindow[] = {78, 79, 80, 81, 82, -1};
constexpr int32_t kDelay[] = {99, 100, 101, 102, 182, 183, 184, -1};
constexpr int32_t kDuration[] = {127, 128, 182, 183, 184, -1};
constexpr int32_t kSetupHold[] = {141, 142, 143, 144, 145, 147, -1};
constexpr int32_t kNthEdge[] = {162, 163, 164, 165, -1};
constexpr int32_t kRs232[] = {206, 207, -1};
constexpr int32_t kI2c[] = {227, 228, 238, 239, 245, 246, -1};
constexpr int32_t kSpi[] = {283, 287, 282, 288, 289, -1};
// The order here is the walking order, not item order: 323 and 324 follow 337.
constexpr int32_t kCan[] = {316, 317, 319, 329, 330, 331, 336, 337, 323, 324, -1};
constexpr int32_t kLin[] = {351, 352, 354, 355, 357, 358, 359, 371, 378, 379, 385, 364, 365, -1};
constexpr int32_t kDecodeRs232[] = {197, 198, 199, 200, 201, 203, 204, 205, 252, 253, 254, 255, -1};
constexpr int32_t kDecodeI2c[] = {225, 226, 252, 253, 254, 255, -1};
constexpr int32_t kDecodeSpi[] = {274, 276, 278, 280, 281, 282, 252, 253, 254, 255, -1};

// Position is the key: entry 12 is RS232, 17 the empty one, 18 to 20 the decode buses.
constexpr std::array<std::span<const int32_t>, kDecodeKnobListBase + 3> kLists{{
    kNone, kPulse, kVideo, kSlope, kRunt, kWindow, kDelay, kNone, kDuration, kSetupHold, kNthEdge, kNone, kRs232,
    kI2c, kSpi, kCan, kLin, kNone, kDecodeRs232, kDecodeI2c, kDecodeSpi,
}};

}  // namespace

std::span<const int32_t> KnobListItems(size_t index) { return index < kLists.size() ? kLists[index] : kNone; }
