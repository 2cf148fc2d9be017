// The "TASK-HORI" settings block: the values of all 18 menu pages.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>

#include "acquisition/horizontal/xsystem.h"
#include "core/state/sys_run_state.h"
#include "framework/menu/menu_keys.h"
#include "framework/tasks/settings_block.h"
#include "framework/tasks/task_table.h"
#include "pages/horizontal/hori_page.h"
#include "platform/le_bytes.h"

namespace {

namespace item = hori_item;

constexpr std::string_view kTagName = "HORI";
constexpr size_t kValueBytes = 8;
// Each item takes eight bytes whatever its type, so the block size follows from the page layout
// alone.
constexpr size_t kBlockValueBytes = 18 * kItemsPerMenuPage * kValueBytes;
constexpr KeyArg kApplyKey{menu_key::kApply, 1, 0};
constexpr uint16_t kForcedReinitCount = 128;

// Permitted values run from 0 to options - 1, so an entry with 3 options accepts 0, 1 and 2.
struct ListItem {
    int32_t itemId;
    uint64_t options;
};
constexpr std::array<ListItem, 37> kLists{{
    {item::kTimeBase, 2},
    {item::kType, 2},
    {item::kMultiScope, 2},
    {item::kSplit, 2},
    {item::kMultiScopeOnPage1, 2},
    {item::kSplitOnPage1, 2},
    {item::kStartTest, 3},
    {item::kDebugMsg, 2},
    {item::kDirection, 3},
    {item::kSpeed, 3},
    {item::kStart, 2},
    {item::kTemperature, 2},
    {item::kPrintfKeo, 2},
    {item::kTimeBaseMsg, 2},
    {item::kGainSource, 2},
    {item::kTest2, 2},
    {item::kTest4, 2},
    {item::kTest5, 2},
    {item::kDataRes, 8},
    {item::kDataCurr, 8},
    {item::kClkRes, 8},
    {item::kClkCur, 8},
    {item::kAdcType, 2},
    {item::kOpKeyRec, 2},
    {item::kKeyPlay, 2},
    {item::kFileMode, 2},
    {item::kInitPhase1, 8},
    {item::kInitPhase2, 8},
    {item::kDacChSel, 4},
    {item::kAdc1, 8},
    {item::kAdc1 + 1, 8},
    {item::kAdc1 + 2, 8},
    {item::kAdc4, 8},
    {item::kAdcSel, 2},
    {item::kVinp, 2},
    {item::kGainAdcSel, 2},
    {item::kLinkage, 2},
}};

// The item id is the slot number: id 3 reads the eight bytes from offset 24. Ids must be
// non-negative and inside the block, since nothing is checked here.
uint64_t ValueOf(std::span<const uint8_t> values, int32_t itemId)
{
    return LoadLe<uint64_t>(values, static_cast<size_t>(itemId) * kValueBytes);
}

// Values used as indices lie inside their lists, and the holdoff is a number.
bool IsLoadable(std::span<const uint8_t> values)
{
    // The comparison is unsigned, so a stored negative number turns into a huge one and fails as
    // well.
    const auto fits = [&](const ListItem& list) { return ValueOf(values, list.itemId) < list.options; };
    const bool listsFit = std::all_of(kLists.begin(), kLists.end(), fits);
    // The holdoff slot carries the bit pattern of a double; infinities and NaN are refused.
    return listsFit && std::isfinite(std::bit_cast<double>(ValueOf(values, item::kHoldoff)));
}

}  // namespace

void TaskForHori::SaveLoadSetup(TaskMessage* msg)
{
    // A null message is ignored. The check and the apply step are handed over as callbacks that
    // work on the raw value bytes.
    if (msg != nullptr)
        TransferMenuValues(msg->transfer, kTagName, block_.get(), kBlockValueBytes, IsLoadable,
                           [this](std::span<const uint8_t> values) { ApplyLoadedValues(values); });
}

void TaskForHori::ApplyLoadedValues(std::span<const uint8_t> values)
{
    // Taken from the incoming bytes, because the menu still holds the old values until LoadValues
    // runs.
    const bool multiScope = ValueOf(values, item::kMultiScope) == 1;
    Xsystem& horizontal = services_.horizontal;
    std::array<int, 2> indices{};
    std::array<int64_t, 2> positions{};
    // With multi-scope on, both acquisitions' timebase index and trigger position are kept here
    // before the handlers below run, and put back at the end.
    if (multiScope) {
        for (int acq = 0; acq < 2; ++acq) {
            indices[static_cast<size_t>(acq)] = horizontal.GetTimebaseIndex(acq);
            positions[static_cast<size_t>(acq)] = horizontal.GetTrigPos(acq);
        }
    }
    Menu().LoadValues(block_.get(), values);
    // The recorder's switches show what runs, not what ran when the block was saved.
    const KeyRecorder::Mode mode = recorder_.GetMode();
    Menu().SetItemValue(item::kOpKeyRec, mode == KeyRecorder::Mode::kRecording ? 1 : 0);
    Menu().SetItemValue(item::kKeyPlay, mode == KeyRecorder::Mode::kReplaying ? 1 : 0);
    // The handlers are called directly as if the apply key had come, and only after LoadValues and
    // the recorder corrections, so they run with the menu complete.
    OnTimeBaseMode(kApplyKey);
    OnZoom(kApplyKey);
    OnHoldoff(kApplyKey);
    OnMultiScope({menu_key::kApply, kForcedReinitCount, 0});
    services_.state.SyncMenuToRunInfo(task_id::kHorizontal);
    if (!multiScope)
        return;
    // Comes last so that whatever the handlers and the sync did to these settings is overwritten.
    // The closing step of 0 follows both setters.
    for (int acq = 0; acq < 2; ++acq) {
        horizontal.SetTrigPos(acq, positions[static_cast<size_t>(acq)]);
        horizontal.SetTimebaseIndex(acq, indices[static_cast<size_t>(acq)]);
        horizontal.StepTimebase(acq, 0);
    }
}
