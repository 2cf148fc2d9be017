/*
 * Saves and restores the Cursor page's part of a settings transfer. On a save the menu values and
 * the stored YT type byte are gathered in a local payload, which is written out only once it is
 * complete. On a load the payload is looked up by its tag and checked as a whole, and only then
 * passed to ApplyLoadedBlock, which replays it through the page's own key handlers. Failures found
 * here are reported by setting transfer.status to -1.
 */
#include "measure/cursor_page/cursor_setup_block.h"

#include <array>

#include "core/store/param_store.h"
#include "framework/menu/menu_keys.h"
#include "framework/tasks/settings_block.h"
#include "measure/cursor/cursor_line_styles.h"
#include "measure/cursor_page/cursor_items.h"
#include "measure/cursor_page/cursor_page.h"
#include "platform/le_bytes.h"

namespace {

namespace ci = cursor_item;
namespace opt = cursor_options;

constexpr std::string_view kTagName = "CURSOR";

uint64_t ValueOf(std::span<const uint8_t> payload, int32_t itemId)
{
    // Each item takes eight little-endian bytes at its id times 8, so item 3 starts at byte 24.
    // The caller checks the payload size first.
    return LoadLe<uint64_t>(payload, static_cast<size_t>(itemId) * 8);
}

struct ListItem {
    int32_t itemId;
    uint64_t limit;  // values below it
};

// The type buttons hold 0 or 1; the multi-scope "Source" is the scope, 0 or 1.
constexpr std::array<ListItem, 17> kLists{{
    {ci::kEnable, opt::kOnOff},      {ci::kTime, 2},           {ci::kVoltage, 2},
    {ci::kScreen, 2},                {ci::kHoriUnit, opt::kUnit}, {ci::kMode, opt::kMode},
    {ci::kEnableXy, opt::kOnOff},    {ci::kTypeXy, opt::kTypeXy}, {ci::kModeXy, opt::kMode},
    {ci::kSourceXy, opt::kSourceXy}, {ci::kHoriUnitXy, opt::kUnit}, {ci::kMsEnable, opt::kOnOff},
    {ci::kMsSource, opt::kMsSource}, {ci::kMsTime, 2},         {ci::kMsVoltage, 2},
    {ci::kMsScreen, 2},              {ci::kMsMode, opt::kMode},
}};

}  // namespace

bool CursorPayloadValid(std::span<const uint8_t> payload)
{
    // The size test must stay first: it guards the read of the type byte and all the reads below.
    if (payload.size() < kCursorPayloadBytes || payload[kCursorTypeOffset] >= cursor_type::kCount)
        return false;
    // The whole 64-bit value is compared, so a stray bit in the upper half is refused too.
    for (const ListItem& list : kLists)
        if (ValueOf(payload, list.itemId) >= list.limit)
            return false;
    // The upper half holds one bit per selected option, the lower half the current option: channel
    // 1 and MATH selected with MATH current is 5 << 32 | 2.
    const uint64_t source = ValueOf(payload, ci::kSource);
    return (source >> 32) <= opt::kAllSources && (source & 0xFFFF'FFFF) < opt::kSource;
}

void TaskForCursor::SaveLoadSetup(TaskMessage* msg)
{
    if (msg == nullptr)
        return;
    SetupTransfer& transfer = msg->transfer;
    if (transfer.buffer.empty()) {
        transfer.status = -1;
        return;
    }
    if (transfer.mode == kSetupSave) {
        std::array<uint8_t, kCursorPayloadBytes> payload{};
        // A short count fails the save before anything is written to the transfer.
        if (MenuModel::SaveValues(block_.get(), std::span(payload).first(kCursorValueBytes)) !=
            static_cast<int32_t>(kCursorValueBytes)) {
            transfer.status = -1;
            return;
        }
        payload[kCursorTypeOffset] = services_.params.GetU8(cursor_param::kYtType);
        WriteSettingsBlock(transfer, kTagName, payload);
        return;
    }
    const std::optional<std::span<const uint8_t>> payload = FindSettingsPayload(transfer, kTagName, kCursorPayloadBytes);
    if (!payload)
        return;
    // A part that does not fit is refused whole: nothing of it reaches the page.
    if (!CursorPayloadValid(*payload)) {
        transfer.status = -1;
        return;
    }
    ApplyLoadedBlock(payload->first(kCursorValueBytes), (*payload)[kCursorTypeOffset]);
}

void TaskForCursor::ApplyLoadedBlock(std::span<const uint8_t> values, uint8_t ytType)
{
    Menu().LoadValues(block_.get(), values);
    ReadDisplayKind();
    ApplyEnable({menu_key::kApply, 1, 0});
    // Voltage cursors have no vertical lines, so the selection moves to a horizontal one on both
    // displays.
    if (ytType == cursor_type::kVoltage)
        Params().selectedLine = Params().msSelectedLine = cursor_line::kAy;
    // The apply key names no type, unlike the type buttons' ids, so the type is stored before the
    // handler runs.
    services_.params.PutU8(cursor_param::kYtType, ytType);
    OnTypeKey({menu_key::kApply, 1, 0});
}
