#pragma once
// The Horizontal page (id 11, "Horizontal"): time-base mode (YT or XY), main or zoom window,
// MultiScope (two independent acquisitions), the split screen, the trigger holdoff, the
// guidance key generator, the reboot test and the links of its service pages. Slots and menu
// handlers run on the main loop, the SCPI handlers on the job worker; both hold _SysMutex,
// which guards every member.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "acquisition/services/acquisition_services.h"
#include "framework/menu/sys_tools.h"
#include "framework/tasks/no_op_page.h"

class CommandRunner;
struct MenuBlock;
struct ScpiCommandRow;

namespace hori_item {
inline constexpr int32_t kTimeBase = 0;
inline constexpr int32_t kType = 1;
inline constexpr int32_t kMultiScope = 2;
inline constexpr int32_t kSplit = 3;
inline constexpr int32_t kHoldoff = 4;
inline constexpr int32_t kMultiScopeLink = 5;
inline constexpr int32_t kServiceLink = 6;
inline constexpr int32_t kMultiScopeOnPage1 = 7;
inline constexpr int32_t kSplitOnPage1 = 8;
inline constexpr int32_t kChConfig = 9;
inline constexpr int32_t kRst = 10;
inline constexpr int32_t kStartTest = 16;
inline constexpr int32_t kDebugMsg = 24;
inline constexpr int32_t kTimeBaseMsg = 29;
inline constexpr int32_t kDirection = 35;
inline constexpr int32_t kSpeed = 36;
inline constexpr int32_t kStart = 37;
inline constexpr int32_t kCaliService = 42;
}  // namespace hori_item

// The activity word: bits of what runs, or exactly kRebootTest.
namespace hori_activity {
inline constexpr uint32_t kGuidance = 2;
inline constexpr uint32_t kRebootTest = 4;
inline constexpr uint32_t kHoldoffKeyboard = 8;
inline constexpr uint32_t kFineStep = 16;
}  // namespace hori_activity

inline constexpr double kHoldoffMin = 1e-7;
inline constexpr double kScpiHoldoffMin = 8e-8;
inline constexpr double kHoldoffMax = 10.0;

// The holdoff as the FPGA counts it: 4 ns ticks, rounded, as an unsigned 32-bit count (10 s
// is 2.5e9 ticks, past a signed count).
uint32_t HoldoffTicks(double seconds);

// The page's static menu block (18 menu pages) as the page builds it before a file is read.
std::unique_ptr<MenuBlock> MakeHoriMenuBlock();

// Whether the zoom window is on (function flag 0x1); asked under _SysMutex, like the state.
bool IsZoomWindowOn();

// A process-wide counter the Math page reads every pass and resets; nothing here writes it.
extern std::atomic<int32_t> SourceRequestCounter;

class TaskForHori final : public NoOpPage {
public:
    TaskForHori(const AcquisitionServices& services, SysTools& tools, CommandRunner& runner);
    ~TaskForHori() override;

    // The horizontal command table (25 rows and the end row).
    static const ScpiCommandRow* ScpiTable();

    void SetDefault() override;
    void Init() override;
    void SaveLoadSetup(TaskMessage* msg) override;
    int32_t OnMessage(TaskMessage* msg) override;
    void DataProcess() override;
    void DrawOverlay() override;
    void Deactivate(int32_t reason) override;
    void HandleEvent(TaskEvent* ev, uint32_t arg) override;
    void Leave(TaskMessage* msg) override;

    // Item and page handlers; code 255 applies the stored value without a key.
    void OnTimeBaseMode(KeyArg key);
    void OnZoom(KeyArg key);
    // The same work; false when refused, with its prompt shown.
    bool ApplyTimeBaseModeKey(KeyArg key);
    bool ApplyZoomKey(KeyArg key);
    // A count of 128 with code 255 forces the hardware re-initialisation.
    void OnMultiScope(KeyArg key);
    void OnSplit(KeyArg key);
    void OnHoldoff(KeyArg key);
    void OnChConfig(KeyArg key);
    void OnRst(KeyArg key);
    void OnStartTest(KeyArg key);
    void OnDebugMsg(KeyArg key);
    void OnGuidanceSetting(KeyArg key);
    void OnGuidanceStart(KeyArg key);
    void OnLink(KeyArg key);
    void OnPageEntry(KeyArg key);

    const AcquisitionServices& Services() const { return services_; }
    uint32_t Activity() const { return activity_; }
    double HoldoffSeconds() const;
    bool IsMultiScopeOn() const;
    bool IsZoomItemOn() const;
    bool IsStopped() const;
    // The holdoff stored, mirrored and programmed (hardware command 11).
    void ApplyHoldoff(double seconds);

private:
    int32_t ItemValue(int32_t itemId) const;
    uint64_t Functions() const;
    void SetHidden(int32_t itemId, bool hidden);
    void SetOtherHidden(int32_t taskId, int32_t itemId, bool hidden);
    bool RefusedTimeBaseMode();
    bool RefusedZoom();
    void SwitchToYt();
    bool SwitchToXy();
    void SetZoomWindows(bool on);
    void ReinitAdcs();
    // The channel joins as its own acquisition: on, scaled, triggered on, level at its centre.
    void PrepareIndependentChannel(int ch);
    void MultiScopeOn();
    void MultiScopeOff();
    void RestoreChannelsAfterMultiScope(bool on, uint16_t onMask, int index);
    void CloseHoldoffKeyboard();
    void LeaveDisplayWhenIdle();
    // Returns true when the holdoff handler ends with the key.
    bool HoldoffKeyboardKey(KeyArg key, double& value);
    void ToggleFineStep();
    void StartGuidance();
    void StopGuidance();
    void GuidanceStep();
    void RebootTestPass();
    void DrawGuidanceBlink();
    void ApplyLoadedValues(std::span<const uint8_t> values);

    const AcquisitionServices& services_;
    SysTools& tools_;
    CommandRunner& runner_;
    std::unique_ptr<MenuBlock> block_;

    uint32_t activity_ = 0;
    int64_t guidanceSteps_ = 0;
    int16_t alternation_ = 0;
    int64_t lastStepMs_ = 0;
    int64_t lastBlinkMs_ = 0;
    bool blinkSecond_ = false;
    int64_t rebootStartMs_ = 0;
    bool rebootStartTaken_ = false;
    uint8_t numEntryFlag_ = 0;
    ItemStep holdoffStep_{};
    NumKeyboard holdoffKeyboard_{};
    TaskEvent scratch_{};
};

// The page the menu handlers and SCPI commands act on; null while none is built.
TaskForHori* BoundHoriPage();
