#pragma once
// The Horizontal page (id 11, "Horizontal"): time-base mode (YT or XY), main or zoom window,
// MultiScope (two independent acquisitions), the split screen, the trigger holdoff, the
// guidance key generator, the reboot test and the links of its service pages. Slots and menu
// handlers run on the main loop, the SCPI handlers on the job worker; both hold _SysMutex,
// which guards every member.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "acquisition/services/acquisition_services.h"
#include "framework/menu/sys_tools.h"
#include "framework/tasks/no_op_page.h"
#include "pages/horizontal/key_recorder.h"

class AcquisitionControl;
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
inline constexpr int32_t kSysRst = 21;
inline constexpr int32_t kMsgTest = 22;
inline constexpr int32_t kTemperature = 23;
inline constexpr int32_t kDebugMsg = 24;
inline constexpr int32_t kPrintfKeo = 28;
inline constexpr int32_t kTimeBaseMsg = 29;
inline constexpr int32_t kSoftPic = 30;
inline constexpr int32_t kDirection = 35;
inline constexpr int32_t kSpeed = 36;
inline constexpr int32_t kStart = 37;
inline constexpr int32_t kCaliService = 42;
inline constexpr int32_t kGainAdj = 42;
inline constexpr int32_t kGainSource = 43;
inline constexpr int32_t kCaliPhase = 45;
inline constexpr int32_t kPll = 49;
inline constexpr int32_t kCaliPhaseAdc = 52;
inline constexpr int32_t kAdcOffset = 53;
inline constexpr int32_t kTest1 = 57;
inline constexpr int32_t kTest2 = 58;
inline constexpr int32_t kCntClear = 63;
inline constexpr int32_t kTest4 = 64;
inline constexpr int32_t kTest5 = 65;
inline constexpr int32_t kTest6 = 66;
inline constexpr int32_t kDataRes = 70;
inline constexpr int32_t kDataCurr = 71;
inline constexpr int32_t kClkRes = 72;
inline constexpr int32_t kClkCur = 73;
inline constexpr int32_t kAdj36 = 77;
inline constexpr int32_t kAdj8c = 78;
inline constexpr int32_t kAdjF4 = 79;
inline constexpr int32_t kAdcType = 84;
inline constexpr int32_t kRet = 85;
inline constexpr int32_t kTypeBack = 88;
inline constexpr int32_t kOpKeyRec = 91;
inline constexpr int32_t kKeyPlay = 92;
inline constexpr int32_t kFileSel = 93;
inline constexpr int32_t kFileMode = 94;
inline constexpr int32_t kInitPhase1 = 98;
inline constexpr int32_t kInitPhase2 = 99;
inline constexpr int32_t kAdcRst = 100;
inline constexpr int32_t kReconfig = 101;
inline constexpr int32_t kDacChSel = 105;
inline constexpr int32_t kDacCoarse = 106;
inline constexpr int32_t kDacFine = 107;
inline constexpr int32_t kDacChRef = 108;
inline constexpr int32_t kDacExt = 109;
inline constexpr int32_t kGate = 110;
inline constexpr int32_t kAdc1 = 112;
inline constexpr int32_t kAdc4 = 115;
inline constexpr int32_t kAdcSel = 116;
inline constexpr int32_t kVinp = 117;
inline constexpr int32_t kGainAdcSel = 119;
inline constexpr int32_t kGainCoarse = 120;
inline constexpr int32_t kGainFine = 121;
inline constexpr int32_t kLinkage = 122;
}  // namespace hori_item

namespace hori_param {
inline constexpr uint16_t kCaliError = 20;       // 1 after a failed ADC phase match
inline constexpr uint16_t kPhaseMatchMark = 21;  // 104 once a phase match ran
}  // namespace hori_param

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

// What the ADC phase matching leaves for the overlay; this two-chip board leaves ADC 3 and 4 at 0.
struct PhaseMatchResult {
    std::array<int16_t, 16> passed{};  // per chip 8 phases, 1 when its capture passed
    int16_t match = 0;                 // 1: a phase pair was found
    std::array<int16_t, 4> adcPhases{};
    int16_t initialPhase = 0;
    int16_t flyLine = 0;  // 1 pass, -1 fail
    int16_t present = 0;
};

// The page's static menu block (18 menu pages) as the page builds it before a file is read.
std::unique_ptr<MenuBlock> MakeHoriMenuBlock();

// Whether the zoom window is on (function flag 0x1); asked under _SysMutex, like the state.
bool IsZoomWindowOn();

// A process-wide counter the Math page reads every pass and resets; nothing here writes it.
extern std::atomic<int32_t> SourceRequestCounter;

class TaskForHori final : public NoOpPage {
public:
    // `control` is the SYSTEM page, which the ADC phase check runs against.
    TaskForHori(const AcquisitionServices& services, AcquisitionControl& control, SysTools& tools,
                CommandRunner& runner);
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
    // A list item that only stores its value: the key goes to the soft key's or the open list's item.
    void OnStoredList(KeyArg key);
    void OnGuidanceStart(KeyArg key);

    // Service items (hori_service*.cpp); those with an item id serve several items.
    void OnSysRst(KeyArg key);
    void OnMsgTest(KeyArg key);
    void OnTemperature(KeyArg key);
    void OnPrintfKeo(KeyArg key);
    void OnTimeBaseMsg(KeyArg key);
    void OnGainAdj(KeyArg key);
    void OnCaliPhase(KeyArg key);
    void OnPll(KeyArg key);
    void OnInitPhase(int32_t itemId, KeyArg key);
    void OnAdcRst(KeyArg key);
    void OnReconfig(KeyArg key);
    void OnDacValue(int32_t itemId, KeyArg key);
    void OnGate(KeyArg key);
    void OnVinp(KeyArg key);
    void OnTest1(KeyArg key);
    void OnTest2(KeyArg key);
    void OnChannelTest(int32_t itemId, KeyArg key);
    void OnTest6(KeyArg key);
    void OnAdcDrive(int32_t itemId, KeyArg key);
    void OnAdj(int32_t itemId, KeyArg key);
    void OnAdcGain(int32_t itemId, KeyArg key);
    void OnCntClear(KeyArg key);
    void OnKeyRecord(KeyArg key);
    void OnKeyPlay(KeyArg key);
    void OnFileSel(KeyArg key);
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

    const PhaseMatchResult& PhaseResult() const { return phaseResult_; }
    int16_t CaliError() const { return caliError_; }
    uint16_t Test1Code() const { return test1Code_; }
    const KeyRecorder& Recorder() const { return recorder_; }

    // The ADC phase matching of Cali Phase: the SYSTEM page's match, the report, the check.
    void RunPhaseMatching();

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
    // Off the process list at the end of the pass once nothing of the page needs its passes.
    void LeaveProcessWhenIdle();
    // Returns true when the holdoff handler ends with the key.
    bool HoldoffKeyboardKey(KeyArg key, double& value);
    void ToggleFineStep();
    void StartGuidance();
    void StopGuidance();
    // False while the interval since the last step has not passed: the pass ends there.
    bool GuidanceStep();
    void KeyRecorderPass();
    // Soft key 33 + position makes the item the knob target of its page.
    void SelectKnobTarget(int32_t itemId, KeyArg key);
    // The item's value stepped by keys 83/84 (the key's steps); other keys leave it.
    int64_t SteppedNumber(int32_t itemId, KeyArg key) const;
    void PrintPhaseReport() const;
    void RunFlyLineChecks();
    void DrawPhaseResults();
    void DrawStatusOverlay();
    void RebootTestPass();
    void DrawGuidanceBlink();
    void ApplyLoadedValues(std::span<const uint8_t> values);

    const AcquisitionServices& services_;
    AcquisitionControl& control_;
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

    KeyRecorder recorder_;
    PhaseMatchResult phaseResult_{};
    int16_t caliError_ = 0;
    uint16_t test1Code_ = 0;
    std::array<uint32_t, 4> serviceCounters_{};  // cleared by CntClear, read by nothing else
};

// The page the menu handlers and SCPI commands act on; null while none is built.
TaskForHori* BoundHoriPage();
