/*
 * Moves this page's settings between the parameter store and the acquisition objects. SetDefault
 * fills the store and changes little of the live state, while Init reads the store back and
 * applies time base, scale, position, levels and switched-on sources to both channels. Stored
 * defaults therefore reach most of the hardware state through a later Init. The constructor also
 * ties the horizontal system's window keys to this page, and the destructor must undo that. The
 * remaining methods report the LEDs and the run state or notify a channel page.
 */
#include "acquisition/vertical/vertical_tables.h"
#include "core/state/source_ids.h"
#include "pages/system/system_page.h"

#include <array>

#include "acquisition/horizontal/xsystem.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/vertical/ysystem.h"
#include "core/panel/front_panel.h"
#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"
#include "core/state/volts_codes.h"
#include "core/store/param_store.h"
#include "framework/tasks/page_event.h"
#include "pages/system/factory_info.h"
#include "pages/system/system_codes.h"
#include "platform/clock.h"

namespace {

// Parameters of this page: the first entry of each group is CH1's, the next CH2's.
constexpr uint16_t kFirstClearedParam = 42;
constexpr uint16_t kLastClearedParam = 390;
// Both ids lie inside the cleared range 42 to 390, so their values survive only because SetDefault
// saves and restores them.
constexpr std::array<uint16_t, 2> kKeptParams{274, 336};
constexpr uint16_t kTimebaseParam = 42;
constexpr std::array<uint16_t, 2> kTrigPosParam{46, 50};
constexpr uint16_t kScaleParam = 62;
constexpr std::array<uint16_t, 2> kLevel0Param{74, 76};
constexpr std::array<uint16_t, 2> kLevel1Param{82, 84};
constexpr uint16_t kOnMaskParam = 93;

constexpr uint8_t kDefaultIndex = 12;
constexpr int16_t kDefaultLevel0 = -25;

// Ids advance by the width of the value: 42, 43 for U8, 66, 68 for I16, 54, 58 for U32. A new row
// must not overlap the bytes of its neighbours, and the End row stays last.
constexpr std::array kDefaultRows{
    ParamRecord::U8(42, kDefaultIndex),      ParamRecord::U8(43, kDefaultIndex),
    ParamRecord::U8(44, kDefaultIndex),      ParamRecord::U8(45, kDefaultIndex),
    ParamRecord::U32(54, 0),                 ParamRecord::U32(58, 0),
    ParamRecord::U8(62, kDefaultIndex),      ParamRecord::U8(63, kDefaultIndex),
    ParamRecord::U8(64, kDefaultIndex),      ParamRecord::U8(65, kDefaultIndex),
    ParamRecord::I16(66, kCentrePosition),  ParamRecord::I16(68, kCentrePosition),
    ParamRecord::I16(70, kCentrePosition),  ParamRecord::I16(72, kCentrePosition),
    ParamRecord::I16(74, kDefaultLevel0),    ParamRecord::I16(76, kDefaultLevel0),
    ParamRecord::I16(78, kDefaultLevel0),    ParamRecord::I16(80, kDefaultLevel0),
    ParamRecord::I16(82, 0),                 ParamRecord::I16(84, 0),
    ParamRecord::I16(86, 0),                 ParamRecord::I16(88, 0),
    ParamRecord::I16(90, task_id::kCh1),     ParamRecord::U8(92, 0),
    ParamRecord::U8(93, 1),                  ParamRecord::U8(94, 0),
    ParamRecord::End()};

constexpr int kSlowTimebaseIndex = 25;  // above it the trigger sweep starts in auto
constexpr int kThirdSource = 2;
constexpr int kThirdSourceScaleIndex = 16;
constexpr uint16_t kCh1OnMask = 1;

// Bits of the LED frame the navigation LEDs use, and where the web status reply wants them.
constexpr int kNavLeftLed = 13;
constexpr int kNavStopLed = 15;
constexpr int kNavRightLed = 14;
constexpr int kNavStopBit = 8;
constexpr int kNavRightBit = 16;

int32_t LedBit(uint32_t leds, int bit) { return static_cast<int32_t>((leds >> bit) & 1u); }

}  // namespace

TaskForSystem::TaskForSystem(const AcquisitionServices& services, FactoryInfo& factory)
    : services_(services), factory_(factory)
{
    // The sink captures this page by pointer and passes no key flags, so window keys take the same
    // route as the horizontal knob.
    services_.horizontal.SetWindowKeySink([this](int keyCode, int count) { HorizontalKnob(keyCode, count, 0); });
}

// Without this, a window key arriving later would call into a destroyed page.
TaskForSystem::~TaskForSystem() { services_.horizontal.SetWindowKeySink(nullptr); }

void TaskForSystem::SetDefault()
{
    ParamStore& params = services_.params;
    // Must be read before the clearing loop, which sets these two bytes to 0 with the others.
    std::array<uint8_t, kKeptParams.size()> kept{};
    for (size_t i = 0; i < kKeptParams.size(); ++i)
        kept[i] = params.GetU8(kKeptParams[i]);
    for (uint16_t id = kFirstClearedParam; id <= kLastClearedParam; ++id)
        params.PutU8(id, 0);
    // Written after the clearing, which would otherwise wipe the rows again.
    params.PutList(kDefaultRows);
    // The trigger positions at 46 and 50 are not among the default rows; the clearing left them at
    // 0, so they get the centre sample here.
    for (int record = 0; record < kInputChannels; ++record) {
        params.PutU32(kTrigPosParam[static_cast<size_t>(record)], static_cast<uint32_t>(horizontal_field::kCentreSample));
        services_.horizontal.SetHorizOffset(record, 0.0);
    }
    // Agrees with the stored mask, id 93, which the rows set to 1: CH1 on, CH2 off.
    services_.state.SetSourceOnMask(kCh1OnMask);
    for (size_t i = 0; i < kKeptParams.size(); ++i)
        params.PutU8(kKeptParams[i], kept[i]);
}

void TaskForSystem::Init()
{
    // Running Init again frees the earlier context, so a pointer obtained from AutoSetup() must
    // not be kept across it. The context points at this page's menu and services and must not
    // outlive them.
    autoSetup_ = std::make_unique<AutoSetupContext>();
    autoSetup_->Menu = &Menu();
    autoSetup_->Res = &services_;

    ParamStore& params = services_.params;
    Xsystem& horizontal = services_.horizontal;
    Ysystem& vertical = services_.vertical;
    TriggerCtrl& trigger = services_.trigger;
    const uint8_t on = params.GetU8(kOnMaskParam);
    const bool configured = params.GetU8(kFirstStartMarkerId) == kConfiguredMarker;
    // Set before the channels switch on too, so the LED frame each switch sends shows the
    // stored sources rather than what the record held before.
    services_.state.SetSourceOnMask(on);
    for (int c = 0; c < kInputChannels; ++c) {
        const auto ch = static_cast<size_t>(c);
        // A stored index outside its table (a blank EEPROM reads 0xFF) is not applied.
        const int t = params.GetU8(static_cast<uint16_t>(kTimebaseParam + c));
        // A negative result means the index was refused. The outcome is remembered because a blank
        // 0xFF, 255, would otherwise pass the slow-sweep test below and force auto.
        const bool timebaseStored = horizontal.SetTimebaseIndex(c, t) >= 0;
        if (timebaseStored)
            horizontal.SetAcqTimebaseIndex(c, t);
        horizontal.SetTrigPos(c, horizontal_field::kCentreSample);
        horizontal.SetCenterRefPos(c, horizontal_field::kCentreSample);

        const int v = params.GetU8(static_cast<uint16_t>(kScaleParam + c));
        if (vertical.SetChScaleIndex(c, v) >= 0)
            vertical.SetChAcqScaleIndex(c, v);
        // A restart leaves the trace where it was. A store not yet configured holds no position
        // (a blank EEPROM reads -1), nor does one off the range: the trace starts centred.
        const int stored = params.GetI16(vertical_param::kPosition[ch]);
        const bool positionStored = configured && stored >= kMinPosition && stored <= kMaxPosition;
        const int position = positionStored ? stored : kCentrePosition;
        vertical.SetChPos(c, position);
        vertical.SetChAcqPos(c, position);

        trigger.SetLevel(c, 0, params.GetI16(kLevel0Param[ch]));
        trigger.SetLevel(c, 1, params.GetI16(kLevel1Param[ch]));
        // The scale steps that follow keep the levels' volts: they must be the stored codes' own.
        trigger.UpdateLevelVolts(c);
        // An accepted index of 26 starts in auto sweep; 25 leaves the sweep as it is.
        if (timebaseStored && t > kSlowTimebaseIndex)
            trigger.SetSweep(kSweepAuto);
        // One bit per channel: a stored mask of 2 switches on CH2 and skips CH1.
        if (((on >> c) & 1) != 0)
            vertical.SetChOnOff(c, 1);
    }
    horizontal.ApplyTrigDelay(0, 0);

    // The third source has no stored settings here, so it gets a fixed scale and the centre
    // position.
    vertical.SetChScaleIndex(kThirdSource, kThirdSourceScaleIndex);
    vertical.SetChAcqScaleIndex(kThirdSource, kThirdSourceScaleIndex);
    vertical.SetChPos(kThirdSource, kCentrePosition);
    vertical.SetChAcqPos(kThirdSource, kCentrePosition);

    // Comes after the loop because switching a channel on also selects it; with both on, CH2 would
    // stay selected.
    services_.state.SetActiveCh(0);
    // Written again after the switching, so the record ends on exactly the stored mask.
    services_.state.SetSourceOnMask(on);
    services_.state.SetAcqOnMask(on);
    initTimeMs_ = services_.clock.NowMs();
    lastPostTimeMs_ = initTimeMs_;
}

void TaskForSystem::NotifyChannelPage(int32_t source)
{
    // Past this check the source is one of the two channels, so whatever is not CH1 can be taken
    // as CH2.
    if (!IsChannel(source))
        return;
    SendPageEvent(services_.tasks, source == source_id::kCh1 ? task_id::kCh1 : task_id::kCh2, system_event::kItem,
                  system_event::kChannelOffsetText, 0);
}

int32_t TaskForSystem::GetNavLedStates() const
{
    const uint32_t leds = services_.panel.GetLedBits();
    // Packs three LEDs into separate bytes, left in bit 0, stop in bit 8, right in bit 16. With
    // left and right lit and stop dark the reply is 1 + 65536 = 65537.
    return LedBit(leds, kNavLeftLed) | LedBit(leds, kNavStopLed) << kNavStopBit |
           LedBit(leds, kNavRightLed) << kNavRightBit;
}

int32_t TaskForSystem::IsRunStopped() const
{
    return services_.state.GetRunStatus(0) == run_status::kStop ? 1 : 0;
}
