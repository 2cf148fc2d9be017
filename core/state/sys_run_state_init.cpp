// Start-up initialisation of the system state.

#include <algorithm>

#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"
#include "core/store/param_store.h"

namespace sf = state_field;

namespace {

// Brings the state block from unknown contents to a usable start state. Init opens the parameter
// bus, has the calibration reloaded, zeroes the block, lets the subsystems load through their
// hooks and then writes the defaults. The language, the clock, the panel, the core and the stored
// trigger position follow. The order matters, because a later step overwrites what an earlier one
// left in the same field. Without a parameter store the language index and the trigger position
// start at 0.
constexpr uint16_t kStoredTrigPosParamId = 46;
constexpr int16_t kDefaultWindowTop = 233;
constexpr int16_t kDefaultWindowHeight = 400;
// Reserved words whose values no reader uses; kept so that stored images stay alike.
constexpr uint8_t kReservedByte1006Default = 0xFF;
constexpr uint32_t kReservedWord60Default = 8192;
constexpr uint16_t kReservedWords24xxDefault = 2500;

// Calling an empty std::function throws, so a hook that was not wired is skipped here.
template <typename Hook, typename... Args>
void Run(const Hook& hook, Args... args)
{
    if (hook)
        hook(args...);
}

}  // namespace

void SysRunState::Init()
{
    if (paramStore_)
        paramStore_->OpenBus();
    Run(hooks_.reloadCaliData);

    // Has to come before the load hooks, since it would wipe whatever they put into the block.
    ClearStateBlock();

    Run(hooks_.loadTriggerCtrl);
    Run(hooks_.bindHwCmdQueue);
    Run(hooks_.loadYsystem);
    Run(hooks_.loadXsystem);

    SetInitDefaults();

    LoadLanguageList(LanguageList(), kLanguageListPath);
    // Replaces the raw parameter byte that SetInitDefaults stored.
    if (paramStore_)
        Put(sf::kLanguageIndex, CheckedLanguageIndex());

    StampClock();
    Run(hooks_.updatePanelLeds);
    Run(hooks_.initDsoCore);

    // The parameter is unsigned but holds a signed position: 0xFFFFFF9C must arrive as -100.
    // Widening it directly would give 4294967196.
    const uint32_t storedTrigPos = paramStore_ ? paramStore_->GetU32(kStoredTrigPosParamId) : 0;
    Run(hooks_.restoreTimebase, int64_t{static_cast<int32_t>(storedTrigPos)});

    ClearUiBusy();
    RequestRedraw();
}

void SysRunState::ClearStateBlock()
{
    // The frame interrupt may set the settled flag meanwhile: its words are cleared atomically.
    for (const ByteRange& range : RangesAroundSettledWords(kStateBlockSize))
        std::fill_n(info_.bytes.begin() + static_cast<ptrdiff_t>(range.offset), range.length,
                    uint8_t{0});
    // Relaxed order is enough to keep each store whole, but it does not order these words against
    // the rest of the block.
    SettledFlagWord(info_).store(0, std::memory_order_relaxed);
    SettledCountWord(info_).store(0, std::memory_order_relaxed);
}

// Expects a zeroed block: fields not named here are not touched.
void SysRunState::SetInitDefaults()
{
    Put<int16_t>(sf::kMemDepthCode, 1);
    Put<int16_t>(sf::kWaveType, 1);
    Put<int16_t>(sf::kMenuShown, 1);
    Put(sf::kReservedByte1006, kReservedByte1006Default);
    Put(sf::kReservedWord60, kReservedWord60Default);
    for (size_t source = 0; source < kSourceCount; ++source) {
        Put(sf::kSourceWindowTop.At(source), kDefaultWindowTop);
        Put(sf::kSourceWindowHeight.At(source), kDefaultWindowHeight);
    }
    Put(sf::kReservedWord2430, kReservedWords24xxDefault);
    Put(sf::kReservedWord2442, kReservedWords24xxDefault);
    Put(sf::kReservedWord2444, kReservedWords24xxDefault);
    Put<int16_t>(sf::kLanguageIndex, paramStore_ ? paramStore_->GetU8(kLanguageParamId) : 0);
}
