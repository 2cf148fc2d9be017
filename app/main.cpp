// scopeapp: the process-wide objects in the order they are built (this one translation unit
// fixes it), the table of resources, the page table, and main, which runs start-up and the
// main loop.

#include <array>
#include <cstdint>

#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/hw_commands/hw_cmd_queue.h"
#include "acquisition/services/acquisition_services.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/vertical/ysystem.h"
#include "app/background_threads.h"
#include "app/backlight_level.h"
#include "app/detached_thread.h"
#include "app/font_loader.h"
#include "app/instrument.h"
#include "app/instrument_wiring.h"
#include "app/main_loop_pass.h"
#include "app/math_logic_source.h"
#include "app/periodic_jobs.h"
#include "app/program_board.h"
#include "app/startup_steps.h"
#include "core/fpga/fpga_bus.h"
#include "core/fpga/fpga_sequences.h"
#include "core/fpga/sem_lock.h"
#include "core/panel/front_panel.h"
#include "core/state/sys_mutex.h"
#include "core/state/sys_run_state.h"
#include "core/store/cali_data.h"
#include "core/store/param_store.h"
#include "core/util/rtc_clock.h"
#include "framework/draw/image_cache.h"
#include "framework/draw/keo_draw.h"
#include "framework/draw/test_screens.h"
#include "framework/fonts/font_store.h"
#include "framework/menu/sys_tools.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/scpi/scpi.h"
#include "framework/tasks/placeholder_page.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "measure/cursor/cursor_draw.h"
#include "measure/cursor_page/cursor_page.h"
#include "measure/draw/measure_draw.h"
#include "math/fft/fft_worker.h"
#include "math/overlay/math_draw.h"
#include "math/page/math_page.h"
#include "measure/engine/live_measure_acquisition.h"
#include "measure/engine/measure_engine.h"
#include "measure/page/measure_page.h"
#include "pages/acquire/acquire_page.h"
#include "pages/channel/channel_page.h"
#include "pages/channel/channel_scpi.h"
#include "pages/default/default_page.h"
#include "pages/display/display_page.h"
#include "pages/help/help_page.h"
#include "pages/horizontal/hori_page.h"
#include "pages/placeholders/utility_page_placeholder.h"
#include "pages/system/factory_info.h"
#include "pages/system/system_page.h"
#include "platform/cali_data_layout.h"
#include "remote/usb_device_state.h"
#include "trigger/page/trigger_page.h"
#include "trigger/page/trigger_scpi.h"

// The object of resource slot 5: one word that nobody reads.
struct ResourcePlaceholder {
    // A const object of this type is defined below without an initializer, which the language
    // permits only because this constructor is user-provided.
    ResourcePlaceholder() {}
    uint32_t word;
};

// The resources by slot; slot 16 ends the table.
struct SysResourceTable {
    // Field order is the slot number, counted from 0: hwCmdQueue is slot 0, placeholder slot 5,
    // caliFileName slot 15 and end slot 16. The table is filled by position, so a field moved here
    // must move in the initializer of _SysResource too.
    HwCmdQueue* hwCmdQueue;
    Ysystem* ysystem;
    Xsystem* xsystem;
    TriggerCtrl* triggerCtrl;
    SysRunState* sysRunState;
    const ResourcePlaceholder* placeholder;
    DsoCore* dsoCore;
    FpgaBus* fpgaBus;
    ParamStore* paramStore;
    keo_draw* keoDraw;
    PromptMessages* promptMessages;
    scpi* scpiEngine;
    FrontPanel* frontPanel;
    SysTools* sysTools;
    RtcClock* rtcClock;
    const char* caliFileName;
    uint32_t end;
};

// Declared ahead of its definition because sysTools is built first and is given it. Until
// taskManager is built further down, constructors that receive it may keep its address but must
// not call it.
extern TaskManager taskManager;

// The board first: the simulated one makes the panel's ports before FrontPanel opens them.
ProgramBoard programBoard;
// A reference to the board's own clock, bound before the objects below receive it, so they all
// share one time source.
Clock& programClock = programBoard.Get().BoardClock();

FrontPanel frontPanel(programClock);
// The plain state record. sysRunState is constructed over it further down, and both are handed on
// separately, so the record has to come first.
_SysRunInfo sysRunInfo;
HwCmdQueue hwCmdQueue;
Ysystem ysystem;
Xsystem xsystem;
TriggerCtrl triggerCtrl;
ParamStore paramStore(programBoard.Get().Eeprom());
DsoCore dsoCore;
keo_draw keoDraw;
PromptMessages promptMessages(programClock);
scpi scpiEngine(".", programClock, programBoard.ScpiStartDelayMs());
SysTools sysTools(programClock, taskManager);
RtcClock rtcClock(programBoard.Get().Rtc(), programBoard.Get().Runner());
FpgaBus fpgaBus(programClock);
// Built on fpgaBus, so it has to stay below it; the same holds for sysRunState and sysRunInfo on
// the next line.
FpgaSequences fpgaSequences(fpgaBus);
SysRunState sysRunState(sysRunInfo, programClock);

SemLock menuLock;
// Needs menuLock and paramStore complete, which is why it cannot move up to its declaration before
// sysTools.
TaskManager taskManager(menuLock, paramStore);
// The drawing objects below take this store while they are constructed; main starts the font
// loading later, through LoadFontAsync.
FontStore fontStore;
ImageCache pictureCache;
_measure_draw measureDraw(&fontStore);
const ResourcePlaceholder resourcePlaceholder;

// The calibration block the vertical system and the trigger control read.
CaliData caliData;
FactoryInfo factoryInfo(".", fpgaBus, sysRunState);
// The bundle most pages take instead of single objects. It is filled by position and names objects
// defined above, so it must stay below them and above the first page that uses it.
const AcquisitionServices acquisitionServices{programClock, taskManager,  sysRunState, sysRunInfo,  ysystem,
                                              xsystem,      triggerCtrl,  dsoCore,     fpgaBus,     fpgaSequences,
                                              frontPanel,   promptMessages, paramStore, keoDraw,    hwCmdQueue,
                                              caliData};

UtilityPagePlaceholder taskForUtility(sysRunState, promptMessages);
TaskForTrigger taskForTrigger(acquisitionServices, sysTools);
// Built before the horizontal and channel pages because their constructors take it.
TaskForSystem taskForSystem(acquisitionServices, factoryInfo);
PlaceholderPage taskForStorage;
PlaceholderPage taskForNavigate;
MeasureEngine measureEngine;
// Not passed to taskForMeasure here; main joins the engine, this acquisition, the page and the
// cursor drawer through WireMeasurement.
LiveMeasureAcquisition measureAcquisition(sysRunState, ysystem, xsystem, dsoCore);
TaskForMeasure taskForMeasure(acquisitionServices, {measureEngine, measureDraw});
// Math drawing gets an image cache of its own, as cursor drawing does below; neither uses
// pictureCache, which goes into the Instrument bundle.
ImageCache mathPictureCache;
_math_draw mathDraw(mathPictureCache, fontStore, programClock);
TaskForMath taskForMath(acquisitionServices, mathDraw);
// The request and the ring connect the Math page with the FFT worker. The worker takes them in its
// constructor, while taskForMath already exists by then and gets the same pair from BindFft in
// main.
FftRequest fftRequest;
MagnitudeRing spectrumRing;
FftWorker fftWorker(fftRequest, spectrumRing);
TaskForHori taskForHori(acquisitionServices, taskForSystem, sysTools, programBoard.Get().Runner());
TaskForHelp taskForHelp(acquisitionServices);
TaskForDisplay taskForDisplay(acquisitionServices);
TaskForDefault taskForDefault(acquisitionServices, factoryInfo, ".");
ImageCache cursorPictureCache;
_cursor_draw cursorDraw(cursorPictureCache, &fontStore);
TaskForCursor taskForCursor(acquisitionServices, cursorDraw);
// Keeps a reference to taskForMath, so it must follow it. The cursor page learns of it only
// through BindLogicMath in main.
const MathLogicSource mathLogicSource(taskForMath);
// Both channels use one page class, told apart by the layout. The same layout must select the
// channel's command table in TaskTable, or a page would be paired with the other channel's
// commands.
TaskForChannel taskForCh2(kCh2Layout, acquisitionServices, taskForSystem);
TaskForChannel taskForCh1(kCh1Layout, acquisitionServices, taskForSystem);
TaskForAcquire taskForAcquire(acquisitionServices);

// Each row joins a task id, a name, the page object and its SCPI commands. Storage and Navigate
// have a page but a null command table; the closing kTaskTableEnd row has neither, so code walking
// the table must stop at that id before using the page pointer.
const TaskTableRow TaskTable[] = {
    {task_id::kSystem, "SYSTEM", &taskForSystem, TaskForSystem::ScpiTable()},
    {task_id::kUtility, "Utility", &taskForUtility, UtilityPagePlaceholder::ScpiTable()},
    {task_id::kCh1, "CH1", &taskForCh1, ChannelScpiTable(kCh1Layout)},
    {task_id::kCh2, "CH2", &taskForCh2, ChannelScpiTable(kCh2Layout)},
    {task_id::kTrigger, "Trigger", &taskForTrigger, TriggerCommandTable()},
    {task_id::kAcquire, "Acquire", &taskForAcquire, TaskForAcquire::ScpiTable()},
    {task_id::kDisplay, "Display", &taskForDisplay, TaskForDisplay::ScpiTable()},
    {task_id::kDefault, "Default", &taskForDefault, TaskForDefault::ScpiTable()},
    {task_id::kCursor, "Cursor", &taskForCursor, TaskForCursor::ScpiTable()},
    {task_id::kHorizontal, "Horizontal", &taskForHori, TaskForHori::ScpiTable()},
    {task_id::kStorage, "Storage", &taskForStorage, nullptr},
    {task_id::kMeasure, "Measure", &taskForMeasure, TaskForMeasure::ScpiTable()},
    {task_id::kMath, "Math", &taskForMath, TaskForMath::ScpiTable()},
    {task_id::kHelp, "Help", &taskForHelp, TaskForHelp::ScpiTable()},
    {task_id::kNavigate, "Navigate", &taskForNavigate, nullptr},
    {kTaskTableEnd, "KnowTask", nullptr, nullptr},
};

// Values stand in the slot order of SysResourceTable. Slot 15 holds the calibration file's name
// rather than an object, and 0xFFFF fills the closing slot.
const SysResourceTable _SysResource = {
    &hwCmdQueue,     &ysystem,   &xsystem,     &triggerCtrl, &sysRunState, &resourcePlaceholder,
    &dsoCore,        &fpgaBus,   &paramStore,  &keoDraw,     &promptMessages, &scpiEngine,
    &frontPanel,     &sysTools,  &rtcClock,    kCaliDataFile, 0xFFFF,
};

namespace {

// Handed to HandshakeAndShow as a callback, so that step decides when the SCPI thread begins
// instead of main starting it directly.
void StartScpiLoop()
{
    StartDetachedThread("scpi-loop", [] { scpiEngine.ScpiLoopFunc(); });
}

}  // namespace

// Binds what the constructors could not, builds the remaining services, runs the start-up steps
// under the system mutex and then enters the main loop. It does not return, because RunMainLoop is
// declared noreturn.
int main()
{
    programBoard.StartStopWatcher([] { scpiEngine.RemoveQueues(); });
    taskForMath.BindSourceRequestCounter(&SourceRequestCounter);
    taskForMath.BindFft(fftRequest, spectrumRing);
    taskForCursor.BindLogicMath(mathLogicSource);

    // Static, like the services below, because callbacks and background work refer to it; the
    // initializers follow the member order of Instrument.
    static const Instrument parts{programBoard.Get(), programClock,   frontPanel,   sysRunInfo,     hwCmdQueue,
                                  ysystem,            xsystem,        triggerCtrl,  sysRunState,    dsoCore,
                                  fpgaBus,            fpgaSequences,  paramStore,   keoDraw,        promptMessages,
                                  scpiEngine,         sysTools,       rtcClock,     taskManager,    fontStore,
                                  pictureCache,       taskForUtility, caliData,     TaskTable,      &resourcePlaceholder,
                                  taskForSystem,      factoryInfo,    &fftWorker,
                                  &taskForMath.FftTexts()};
    static InstrumentWiring wiring(parts);
    InstrumentWiring::WireMeasurement(measureEngine, measureAcquisition, taskForMeasure, cursorDraw);
    // Built before wiring.Wire, which takes the address of its temperature object.
    static BackgroundThreads background(parts);
    wiring.Wire({programBoard.ScpiTcpPort(), programBoard.Vxi11Enabled()}, &background.Temperatures());
    static PeriodicJobs jobs({&sysRunState, &fpgaBus, &fpgaSequences, &frontPanel, &scpiEngine, &programClock,
                              &UsbDeviceState});
    static TestScreens testScreens({&keoDraw, &frontPanel, &sysRunState, &promptMessages, &programClock},
                                   {taskForUtility.SelfTestTitle(), taskForUtility.LedTestText(),
                                    taskForUtility.ScreenTestText()});
    // The callbacks fill MainLoopServices by position. They need no captures because jobs,
    // testScreens, background and wiring are static; as ordinary locals they would have to be
    // captured. The poll result is narrowed to the 16-bit run status the loop keeps.
    const MainLoopServices services{
        [] { testScreens.RunTestScreens(); },
        [] { return static_cast<int16_t>(jobs.PollTriggerStatus()); },
        [] { jobs.ReadCymometer(); },
        [] { jobs.RunPeriodicJobs(); },
        [] { background.CheckUDiskNotice(); },
        [] { wiring.Progress().PassEnded(); },
    };

    PrepareConsole(programClock);
    background.StartHotPlugListener();
    // The web side is started by the callback given to the loader, not by main itself. This call
    // comes before main takes the system mutex.
    LoadFontAsync(fontStore, programClock, [] { background.StartWebSide(); });
    // Held from here until the explicit unlock before the main loop, so other threads that need
    // the mutex cannot work on half-initialized state. Steps that are passed the lock object
    // itself have control over it.
    SysMutexLock lock(_SysMutex());
    OpenFpgaBus(parts);
    ReadRepairCaliFlag(paramStore);
    sysRunState.Init();
    ReadFactoryFiles(parts);
    // Read early but used only by FinishSettings, after the pages are registered and the hardware
    // has been reapplied.
    const int selectedChannel = BindPanelAndReadSelectedChannel(parts);
    InitDrawerAndAdcs(parts);
    RunHardwareDetect(parts, lock);
    // The same decision feeds page registration, the opening of the saved page and the final
    // settings, so it is made once, before all three.
    const StartSettings settings = DecideSettings(parts);
    RegisterPages(parts, settings);
    ApplyChannelOnMask(parts);
    OpenSavedPage(parts, settings);
    background.RunStartupTemperature(lock);
    ReapplyHardware(parts);
    background.StartLinkMonitor();
    FinishSettings(parts, selectedChannel);
    HandshakeAndShow(parts, lock, StartScpiLoop);
    background.StartBacklightFollower(kBacklightStartLevel);
    // Each main-loop pass takes this mutex itself and sleeps without it. Keeping the start-up hold
    // would shut the other threads out for as long as the loop runs.
    lock.unlock();
    RunMainLoop(parts, services);
}
