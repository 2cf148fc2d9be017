/*
 * Builds the watchers and the temperature compensation from one Instrument and runs their loops on
 * detached threads. The workers share _SysMutex and the system state. Their threads capture
 * `this`, so this object and the Instrument behind it must stay alive as long as the threads run.
 * A call to a Start method launches a new thread, so one call per process is the rule.
 */
#include "app/background_threads.h"

#include "acquisition/vertical/ysystem.h"
#include "app/detached_thread.h"
#include "app/web_side_start.h"
#include "core/state/sys_mutex.h"
#include "core/state/sys_run_state.h"
#include "pages/system/system_page.h"
#include "platform/board.h"
#include "platform/board_path.h"
#include "remote/web_servers_placeholder.h"

namespace {

constexpr int32_t kTempAdjEventCode = 177;
constexpr char kInterfaceList[] = "/proc/net/dev";

// The lambdas hold a reference to `parts`, not a copy, so the Instrument must outlive the
// compensation that keeps them.
TempCompensation::Outputs TemperatureOutputs(const Instrument& parts)
{
    return {[&parts](int channel, int32_t correction) { parts.vertical.SetChTempAdj(channel, correction); },
            // Posted while the temperature thread holds _SysMutex, like every ring access.
            [&parts](int channel, int32_t correction) {
                parts.system.PostSystemKeyEvent(kTempAdjEventCode, static_cast<int16_t>(channel),
                                                static_cast<int16_t>(correction), 0);
            }};
}

}  // namespace

// Members are built in their order of declaration in the class, which puts disks_ ahead of the
// hotPlug_ that takes it.
BackgroundThreads::BackgroundThreads(const Instrument& parts)
    : parts_(parts),
      measurement_(parts.vertical, parts.horizontal, parts.core, parts.bus, parts.state, parts.tools, parts.params),
      temperature_(parts.board.TemperatureSensor(), parts.state, parts.caliData, _SysMutex(), TemperatureOutputs(parts)),
      hotPlug_(parts.board.DeviceEvents(), disks_, parts.state, _SysMutex()),
      linkMonitor_(parts.board.EthernetLink(), parts.state, _SysMutex(),
                   [&parts] { return ReleaseNetworkPanelLock(parts.panel, parts.engine); }),
      backlightFollower_(parts.board.BacklightDevice(), parts.state, _SysMutex())
{
}

void BackgroundThreads::StartHotPlugListener()
{
    StartDetachedThread("udisk-hotplug", [this] { hotPlug_.Run(parts_.board.Runner()); });
}

void BackgroundThreads::RunStartupTemperature(SysMutexLock& lock)
{
    // The debug-message setting is cleared for the length of the adjustment and put back once the
    // lock is held again.
    const int16_t debugMsg = parts_.state.IsDebugMsgOn();
    parts_.state.SetDebugMsg(0);
    temperature_.OpenTempSensor();
    StartDetachedThread("temperature", [this] { temperature_.RunThread(parts_.clock); });
    // Other threads can change shared state from here to the relock, so nothing but the saved
    // debug setting is carried across.
    lock.unlock();
    temperature_.StartupTempAdjust(measurement_);
    lock.lock();
    parts_.state.SetDebugMsg(debugMsg);
}

void BackgroundThreads::StartLinkMonitor()
{
    StartDetachedThread("link-monitor", [this] { linkMonitor_.Run(BoardPath(kInterfaceList), parts_.clock); });
}

void BackgroundThreads::StartBacklightFollower(int16_t shownLevel)
{
    // Noted before the thread exists, because lastWritten_ has no lock. With 50 shown and 50 in
    // the state, the first step writes nothing.
    backlightFollower_.NoteShown(shownLevel);
    StartDetachedThread("backlight", [this] { backlightFollower_.Run(parts_.clock); });
}

void BackgroundThreads::CheckUDiskNotice() { diskNotice_.Check(parts_.state, parts_.tasks, parts_.prompts); }

void BackgroundThreads::StartWebSide()
{
    ::StartWebSide(parts_.state, _SysMutex(), parts_.board.Runner(), StartWebServersPlaceholder);
}
