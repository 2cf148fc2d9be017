/*
 * Hands the subsystems the pointers and callbacks through which they reach one another. The
 * constructor fills the resource tables, Wire passes their addresses and the hooks on, and the
 * hooks do their work later, when their new owners call them. Those hooks refer to the Instrument
 * or to this object, so both must stay in place for as long as the subsystems can call.
 */
#include "app/instrument_wiring.h"

#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/horizontal_record.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/vertical/ysystem.h"
#include "app/power_off_hook.h"
#include "core/fpga/fpga_bus.h"
#include "core/panel/front_panel.h"
#include "core/state/sys_run_state.h"
#include "core/store/cali_data.h"
#include "framework/draw/keo_draw.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/scpi/scpi.h"
#include "framework/tasks/sys_mutex_wait.h"
#include "framework/tasks/task_manager.h"
#include "measure/cursor/cursor_draw.h"
#include "measure/engine/measure_engine.h"
#include "measure/page/measure_page.h"
#include "pages/placeholders/utility_page_placeholder.h"
#include "pages/system/system_scpi.h"
#include "platform/board.h"
#include "platform/board_path.h"
#include "platform/cali_data_layout.h"
#include "remote/tcp_scpi_server.h"
#include "remote/usb_device_state.h"
#include "remote/usbtmc_transport.h"
#include "remote/vxi11_service.h"

InstrumentWiring::InstrumentWiring(const Instrument& parts)
    : parts_(parts), busRecords_(parts.state, parts.horizontal)
{
    // Some objects appear under two fields: the vertical system also serves as verticalRefresh,
    // the trigger control as busTiming and the core as dsoCore. Replacing one of them means
    // changing both fields.
    acquisition_ = {.vertical = &parts.vertical,
                    .verticalRefresh = &parts.vertical,
                    .horizontal = &parts.horizontal,
                    .trigger = &parts.trigger,
                    .busTiming = &parts.trigger,
                    .state = &parts.state,
                    .core = &parts.core,
                    .dsoCore = &parts.core,
                    .bus = &parts.bus,
                    .sequences = &parts.sequences,
                    .params = &parts.params,
                    .prompts = &parts.prompts,
                    .panel = &parts.panel,
                    .clock = &parts.clock};
    // Filled by position, so the order here must follow the members of HwCmdResources.
    hwCmdResources_ = {&parts.vertical, &parts.horizontal, &parts.trigger, &parts.state,
                       &parts.bus,      &parts.sequences,  &parts.drawer,  &parts.clock};
}

namespace {

// Beside Data/ in the working directory.
constexpr char kUsbSerialFile[] = "SN.txt";

}  // namespace

void InstrumentWiring::Wire(const ScpiTransportSettings& transports, const TemperatureDiagnosticsSource* temperatures)
{
    // Stored before WireDrawer runs, which passes the pointer on; set any later, the drawer would
    // be given null.
    temperatures_ = temperatures;
    WireSysRunState();
    WireTaskManager();
    WireDrawer();
    WirePanel();
    WireScpiTransports(transports);
    parts_.trigger.BindBusSettings(&busRecords_);
    parts_.engine.SetSetupLoader(LoadClientSettings);
    // Captures `this` because progress_ belongs to the wiring, and the main loop reports its
    // passes to that same object.
    parts_.engine.SetHandedOnWait([this] { progress_.WaitForKeysHandled(parts_.panel, parts_.clock); });
}

// Works on its arguments alone, so it needs no InstrumentWiring object.
void InstrumentWiring::WireMeasurement(MeasureEngine& engine, MeasureAcquisition& acquisition, TaskForMeasure& measure,
                                       const _cursor_draw& cursor)
{
    BindMeasureInputs(engine, {&acquisition, &measure, &cursor});
    measure.BindCursorReadoutRows(&cursor);
}

void InstrumentWiring::WireSysRunState()
{
    // Capturing `p` by reference binds the Instrument itself, not this local name, so the hooks
    // stay valid after the method returns.
    const Instrument& p = parts_;
    p.state.BindParamStore(&p.params);
    p.state.BindRtcClock(&p.rtc);
    p.state.BindMenuValues(&p.tasks);
    FpgaBus::BindSysRunState(&p.state);

    SysRunStateHooks hooks;
    hooks.reloadCaliData = [&p] { p.state.ReloadCaliData(); };
    // The calibration bytes are fetched when the hook runs, not while wiring, so the trigger
    // control gets the block as it stands at that moment. The hook captures `this` to reach
    // acquisition_.
    hooks.loadTriggerCtrl = [this] { parts_.trigger.Load(parts_.caliData.Bytes(), &acquisition_, &parts_.runInfo); };
    hooks.bindHwCmdQueue = [this] { parts_.hwCmds.Bind(&hwCmdResources_, &parts_.runInfo); };
    hooks.loadYsystem = [this] { parts_.vertical.LoadYsystem(parts_.caliData.Bytes(), &acquisition_, &parts_.runInfo); };
    hooks.loadXsystem = [this] { parts_.horizontal.LoadXsystem(&acquisition_, &parts_.runInfo); };
    hooks.updatePanelLeds = [&p] { p.panel.UpdateLeds(kConsumedKeyCode); };
    hooks.initDsoCore = [&p] { p.core.Init(&p.bus, &p.runInfo); };
    // The position is set after the zero step of the timebase, and the delay and level calls
    // follow it, so they work with the restored position.
    hooks.restoreTimebase = [&p](int64_t trigPos) {
        p.horizontal.StepTimebase(kRecord0, 0);
        p.horizontal.SetTrigPos(kRecord0, trigPos);
        p.horizontal.ApplyTrigDelay(kRecord0, 0);
        p.trigger.StepLevel(0);
    };
    hooks.getChPos = [&p](int source) { return static_cast<int32_t>(p.vertical.GetChPos(source)); };
    hooks.setChAcqPos = [&p](int source, int32_t position) { p.vertical.SetChAcqPos(source, position); };
    hooks.getTrigSource = [&p] { return static_cast<int16_t>(p.trigger.GetSource()); };
    hooks.showPrompt = [&p](int prompt) { p.prompts.Show(prompt); };
    // All hooks must be assigned before this move; a later assignment to `hooks` would not reach
    // the system state.
    p.state.BindHooks(std::move(hooks));
    p.state.BindCaliData(&p.caliData, BoardPath(kCaliDataFile));
}

void InstrumentWiring::WireTaskManager()
{
    const Instrument& p = parts_;
    TaskManagerHooks hooks;
    // Lets the task manager pass a task's command table to the SCPI engine without knowing the
    // engine.
    hooks.registerScpiTable = [&p](int32_t taskId, const ScpiCommandRow* table) {
        p.engine.RegisterTable(taskId, table);
    };
    // One hook drops both flags, so a keyboard flag cannot outlast the popup flag when the task
    // manager clears them.
    hooks.clearPopupFlags = [&p] {
        p.drawer.ClearKeyboardFlag();
        p.drawer.ClearPopupFlag();
    };
    p.tasks.BindHooks(std::move(hooks));
    p.tasks.BindClock(&p.clock);
}

void InstrumentWiring::WireDrawer()
{
    const Instrument& p = parts_;
    p.drawer.SetTraceInputs(&p.state, &p.core);
    // PowerOffHook is called once, here, with the board's kind, and the drawer receives its
    // result.
    p.drawer.SetScreenInputs({&p.tasks, &p.prompts, &p.clock, &p.horizontal, temperatures_, PowerOffHook(p.board.Kind())});
    p.drawer.SetReadoutInputs({&p.vertical, &p.horizontal, &p.trigger, &p.panel, &p.tools});
    p.drawer.SetRunState(&p.state);
    p.drawer.SetBannerIdentity(&p.utility);
    // Null when the instrument was built without the FFT texts, and passed on as it is.
    p.drawer.SetFftDisplayRecordProvider(p.fftTexts);
}

void InstrumentWiring::WireScpiTransports(const ScpiTransportSettings& transports)
{
    const Instrument& p = parts_;
    // Only registered here. The engine arrives as an argument when the starter runs, while the
    // board, clock and panel come from the captured Instrument.
    p.engine.AddTransportStarter([&p](scpi& engine) {
        UsbtmcRun({engine, p.board.Usbtmc(), p.board.Runner(), p.clock, p.panel, UsbDeviceState, kUsbSerialFile});
    });
    if (transports.vxi11Enabled)
        p.engine.AddTransportStarter([&p](scpi& engine) { StartVxi11Service(engine, p.clock, p.board.Rpc()); });
    // Copied because `transports` is the caller's and may be gone when the starter runs; the
    // lambda then holds the port by value.
    const uint16_t port = transports.tcpPort;
    p.engine.AddTransportStarter([&p, port](scpi& engine) { StartTcpScpiServer(engine, p.clock, port); });
}

void InstrumentWiring::WirePanel()
{
    // A local reference lets the lambda capture the clock alone instead of `this`.
    Clock& clock = parts_.clock;
    parts_.panel.SetSoftKeyWait([&clock](int64_t milliseconds) { WaitWithoutSysMutex(clock, milliseconds); });
}
