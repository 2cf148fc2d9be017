/*
 * Carries out start-up as separate steps that share one Instrument, a lock held by the caller and
 * a few values passed from step to step. The channel read while binding the panel comes back in
 * FinishSettings, and the result of DecideSettings feeds RegisterPages and OpenSavedPage. The
 * display is opened in the final hand-shake, or earlier when the hardware check fails. Steps that
 * wait for fonts release the lock and hold it again when they go on.
 */
#include "app/startup_steps.h"
#include "core/state/source_ids.h"

#include <unistd.h>

#include <array>
#include <cstdio>

#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/horizontal_record.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/vertical/ysystem.h"
#include "app/backlight_level.h"
#include "app/detached_thread.h"
#include "app/hardware_report.h"
#include "core/fpga/fpga_bus.h"
#include "core/fpga/fpga_sequences.h"
#include "core/panel/front_panel.h"
#include "core/state/startup_words.h"
#include "core/state/sys_run_state.h"
#include "core/store/param_store.h"
#include "core/text/system_printf.h"
#include "framework/draw/keo_draw.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "math/fft/fft_worker.h"
#include "pages/system/factory_info.h"
#include "pages/system/system_page.h"
#include "platform/board.h"
#include "platform/board_path.h"
#include "remote/network/outside_commands.h"

namespace {

constexpr int64_t kNetworkRestartSettleMs = 500;
constexpr int64_t kAdcSettleMs = 100;
constexpr int64_t kFontPollMs = 20;
constexpr uint16_t kRepairCaliParam = 22;
constexpr uint16_t kSelectedChannelParam = 94;
constexpr int kStartupAdcPhase = 4;
constexpr uint16_t kChannelBits = 0xF;
constexpr int kRecord1 = 1;
constexpr int kBacklightOff = 0;
// The calibration row whose ADC gain pair the chips start with; every row holds the same pair.
constexpr int kGainCodeRow = 8;
constexpr uint16_t kCoarseGainCodes = 16;
constexpr uint16_t kFineGainCodes = 8;

void RegisterRow(TaskManager& tasks, const TaskTableRow& row, uint16_t code)
{
    TaskMessage start{};
    start.code = code;
    tasks.Register(row, start);
}

// The range is tested before GetTask, so an id such as -1 does not reach the lookup.
bool IsReopenable(const TaskManager& tasks, int32_t id)
{
    return id >= task_id::kCh1 && id < kPageIdCount && tasks.GetTask(id) != nullptr;
}

}  // namespace

void PrepareConsole(Clock& clock)
{
    _SystemPrintf("%s", outside_command::kNetworkingRestartAtStart);
    clock.SleepFor(kNetworkRestartSettleMs);
    std::fflush(stdout);
    // Appended: on the simulated board the file keeps the console lines of the whole run.
    if (std::freopen(BoardPath("/dev/null").c_str(), "a", stdout) != nullptr)
        std::setvbuf(stdout, nullptr, _IONBF, 0);
}

void OpenFpgaBus(const Instrument& parts) { parts.bus.Open(parts.board.Fpga(), "/dev/localbus16", "/dev/spidev3.0"); }

void ReadRepairCaliFlag(ParamStore& params) { RepairCaliFlag.store(params.GetU8(kRepairCaliParam)); }

void ReadFactoryFiles(const Instrument& parts)
{
    // The serial goes second: reading Data/Information clears every slot.
    parts.factory.ReadFactoryInfo();
    parts.factory.ReadSerialNumber();
}

int BindPanelAndReadSelectedChannel(const Instrument& parts)
{
    parts.panel.Bind(&parts.state);
    return parts.params.GetU8(kSelectedChannelParam);
}

namespace {

// Chip ch takes the gain pair the 50 mV calibration stored for channel ch.
void ApplyStoredAdcGainCodes(const Instrument& parts)
{
    for (int ch = 0; ch < 2; ++ch) {
        std::array<uint16_t, 2> pair{};
        if (parts.vertical.GetChCoarseFine(ch, kGainCodeRow, pair.data()) != 0)
            continue;
        // Both codes are unsigned, so an upper bound is enough: 15/7 is sent, 16/0 or 3/8 is
        // refused.
        if (pair[0] >= kCoarseGainCodes || pair[1] >= kFineGainCodes) {
            std::printf("ADC%d gain codes %u/%u stored for CH%d are out of range; the chip keeps 0/0\n", ch + 1,
                        pair[0], pair[1], ch + 1);
            continue;
        }
        parts.sequences.SetAdcGainCodes(ch, pair[0], pair[1]);
    }
}

}  // namespace

void InitDrawerAndAdcs(const Instrument& parts)
{
    parts.drawer.Init(&parts.fonts, &parts.pictures, parts.slot5);
    ApplyStoredAdcGainCodes(parts);
    parts.sequences.InitSerialDevice1();
    parts.sequences.InitAdcs(kStartupAdcPhase, kStartupAdcPhase);
    parts.state.SetAdcPhaseParams(kStartupAdcPhase, kStartupAdcPhase, 0, 0);
    parts.bus.ResetAcquire();
    parts.clock.SleepFor(kAdcSettleMs);
}

// The lock must be held on entry, as unlock throws otherwise, and is held again on return. Other
// threads can take _SysMutex in between, so state read before the call may have changed.
void WaitForFonts(Clock& clock, SysMutexLock& lock)
{
    lock.unlock();
    while (FontsLoaded.load() != 1)
        clock.SleepFor(kFontPollMs);
    lock.lock();
}

void RunHardwareDetect(const Instrument& parts, SysMutexLock& lock)
{
    // The report draws text: the glyphs must be complete first.
    WaitForFonts(parts.clock, lock);
    const HardwareStatus status = ReadHardwareStatus(parts.bus);
    DrawHardwareReport(parts.drawer, status);
    if (HardwareOk(status))
        return;
    std::puts("Hardware detect failed: start-up halted");
    // The display is otherwise opened in HandshakeAndShow, which this path does not reach, so it
    // is opened here to bring the composed report onto it.
    parts.drawer.OpenFrameBuffer(&parts.board.Display());
    parts.drawer.Flip();
    lock.unlock();
    for (;;)
        ::pause();
}

StartSettings DecideSettings(const Instrument& parts)
{
    return DecideStartSettings(parts.params, BoardPath(kFactoryDefaultRequestFile));
}

void RegisterPages(const Instrument& parts, const StartSettings& settings)
{
    parts.core.SetDeepReadPass(0);
    for (const TaskTableRow& row : parts.taskTable) {
        if (row.id == kTaskTableEnd)
            break;
        RegisterRow(parts.tasks, row, task_code::kInitialise);
        if (!settings.defaultsDue)
            continue;
        // With defaults due a page is registered three times: initialise, write defaults,
        // initialise again, so that the last pass comes after the defaults. The marker write
        // repeats for each row with the same value.
        RegisterRow(parts.tasks, row, task_code::kWriteDefaults);
        if (settings.writeMarker)
            parts.params.PutU8(kFirstStartMarkerId, kConfiguredMarker);
        RegisterRow(parts.tasks, row, task_code::kInitialise);
    }
}

void ApplyChannelOnMask(const Instrument& parts)
{
    uint16_t mask = parts.state.GetSourceOnMask();
    // The low four bits decide: 0x10 has none of them set, so 1 takes its place and only the first
    // channel is switched on.
    if ((mask & kChannelBits) == 0)
        mask = 1;
    for (int ch = 0; ch < kInputChannels; ++ch)
        parts.vertical.SetChOnOff(ch, (mask >> ch) & 1);
}

void OpenSavedPage(const Instrument& parts, const StartSettings& settings)
{
    // A blank store gives id -1; a page outside the table must not be shown.
    if (IsReopenable(parts.tasks, settings.taskId))
        parts.tasks.ShowTask(settings.taskId, settings.menuPage);
    else
        parts.tasks.ShowTask(task_id::kCh1, 0);
}

void ReapplyHardware(const Instrument& parts)
{
    parts.bus.ResetAcquire();
    // The step of 0 here and in StepChScale asks for no move; the calls are made to apply the
    // present setting again.
    parts.horizontal.StepTimebase(kRecord0, 0);
    const uint16_t mask = parts.state.GetSourceOnMask();
    for (int ch = 0; ch < kInputChannels; ++ch) {
        if (((mask >> ch) & 1) == 0)
            continue;
        parts.vertical.SetChOnOff(ch, 1);
        parts.vertical.StepChScale(ch, 0);
    }
    // The latches follow the time-base and scale calls so that they take the re-applied settings,
    // and samples are requested last, after the second reset.
    parts.vertical.LatchAcqSettings();
    parts.horizontal.LatchAcqSettings(kRecord0);
    parts.horizontal.LatchAcqSettings(kRecord1);
    parts.bus.ResetAcquire();
    parts.core.RequestAll();
}

void FinishSettings(const Instrument& parts, int selectedChannel)
{
    // The worker is optional. Its pointer is copied into the thread, so the worker must outlive
    // that thread, while `parts` need not.
    if (parts.fftWorker != nullptr)
        StartDetachedThread("fft-worker", [worker = parts.fftWorker] { worker->Run(); });
    parts.prompts.Clear();
    // A stored 1 stays 1 and anything above it, such as 255, becomes 0; the result is written back
    // so that the store agrees with the state.
    const int channel = selectedChannel > 1 ? 0 : selectedChannel;
    parts.state.SetActiveCh(static_cast<int16_t>(channel));
    parts.params.PutU8(kSelectedChannelParam, static_cast<uint8_t>(channel));
}

void HandshakeAndShow(const Instrument& parts, SysMutexLock& lock, const std::function<void()>& startScpiLoop)
{
    WaitForFonts(parts.clock, lock);
    // Set only after FontsLoaded is 1 and the lock is held again, which completes the two-way
    // hand-shake.
    MainReady.store(1);
    parts.panel.UpdateLeds(kConsumedKeyCode);
    startScpiLoop();
    // Dark while the display is opened, so the change of picture is not seen until the start level
    // is set.
    SetBacklightLevel(parts.board, kBacklightOff);
    parts.drawer.OpenFrameBuffer(&parts.board.Display());
    SetBacklightLevel(parts.board, kBacklightStartLevel);
    parts.system.InitSystemKeyEvents();
    parts.drawer.SetWaveDirty();
}
