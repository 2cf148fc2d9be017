#pragma once
// The Acquire page (id 9, "Acquire"): acquisition mode, averaging count, memory depth, roll
// display and the entry to fast acquisition. Its items are mirrored into the system state and
// applied through hardware command 9. Slots and menu handlers run on the main loop, the SCPI
// handlers on the job worker; both hold _SysMutex.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "acquisition/services/acquisition_services.h"
#include "framework/tasks/no_op_page.h"

struct MenuBlock;
struct ScpiCommandRow;

namespace acquire_item {
inline constexpr int32_t kMode = 0;
inline constexpr int32_t kAverage = 1;
inline constexpr int32_t kDepth = 2;
inline constexpr int32_t kFastAcq = 3;
inline constexpr int32_t kRoll = 5;
}  // namespace acquire_item

inline constexpr int32_t kLastAvgCode = 12;
inline constexpr int16_t kLastDepthCode = 6;

// The averaging count of code 0..12: 2 to the power code + 1.
constexpr uint32_t AverageCount(int32_t code) { return 2u << code; }

// The page's static menu block as the page builds it before a file is read.
std::unique_ptr<MenuBlock> MakeAcquireMenuBlock();

class TaskForAcquire final : public NoOpPage {
public:
    explicit TaskForAcquire(const AcquisitionServices& services);
    ~TaskForAcquire() override;

    // The "ACQuire" command table (9 rows and the end row).
    static const ScpiCommandRow* ScpiTable();

    void SetDefault() override;
    void Init() override;
    void SaveLoadSetup(TaskMessage* msg) override;
    int32_t OnMessage(TaskMessage* msg) override;
    void HandleEvent(TaskEvent* ev, uint32_t arg) override;
    void Leave(TaskMessage* msg) override;
    void Notify(TaskMessage* msg, int32_t arg) override;

    // Item and page handlers; code 255 applies the current values without a key.
    void OnMode(KeyArg key);
    void OnAverage(KeyArg key);
    void OnDepth(KeyArg key);
    void OnFastAcq(KeyArg key);
    void OnRoll(KeyArg key);
    void OnPage(KeyArg key);

    const AcquisitionServices& Services() const { return services_; }
    int32_t AvgCode() const { return avgCode_; }
    void SetAvgCode(int32_t code) { avgCode_ = code; }
    bool IsStopped() const;
    bool IsMultiScope() const;
    bool IsRecordingOrReplaying() const;
    // Whether the sweep is auto at a time base of the roll range, where averaging is refused.
    bool InSlowAutoRange() const;

private:
    // A settings block's values, already checked: the menu, the averaging code and the
    // hardware follow them.
    void ApplyLoadedValues(std::span<const uint8_t> values);
    // The handlers' work; false when refused, with its prompt shown.
    bool ApplyModeKey(KeyArg key);
    bool ApplyDepthKey(KeyArg key);
    // An event sets the item and runs its handler; a refusal puts the old value back.
    bool SetByEvent(int32_t itemId, uint64_t value, bool (TaskForAcquire::*apply)(KeyArg));
    // The averaging code everywhere it is kept: parameter 211, the page, item 1's count and the
    // state.
    void UseAvgCode(int32_t code);
    // Hardware command 9 with item 0's mode; the source is the trigger source under MultiScope
    // when `fromModeOrPage`, else 0.
    void ApplyMode(bool fromModeOrPage);
    void ShowAverageItem(bool shown);
    int32_t ItemValue(int32_t itemId) const;

    const AcquisitionServices& services_;
    std::unique_ptr<MenuBlock> block_;
    // Main loop and SCPI jobs, under _SysMutex.
    int32_t avgCode_ = 0;
    // Presses of the knob on the hidden Average item; a settings load clears them.
    std::array<uint16_t, 2> hiddenPresses_{};
};

// The page the menu handlers and SCPI commands act on; null while none is built.
TaskForAcquire* BoundAcquirePage();
