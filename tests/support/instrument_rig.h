/*
 * Builds a complete instrument out of plain members, starts its simulated board and lets a test
 * run the start-up steps and then single main loop passes. The order of the members is the order
 * of construction, and much depends on it: the board root comes first, the board starts while the
 * clock member is initialised, and the parts list and wiring come after the objects they tie
 * together. A test calls StartUp once and then Pass as often as it needs, moving the manual clock
 * itself. The rig installs process-wide pointers and flags, so only one may exist at a time.
 */
#pragma once
// The whole instrument over a simulated board on a manual clock, in a board root of its own:
// every object the program builds, wired as scopeapp wires them, with recording pages in the
// page table. Start-up runs its steps up to the main loop, without the console, the font
// loader and the SCPI thread.

#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/hw_commands/hw_cmd_queue.h"
#include "acquisition/services/acquisition_services.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/vertical/ysystem.h"
#include "app/instrument.h"
#include "app/instrument_wiring.h"
#include "app/main_loop_pass.h"
#include "app/startup_steps.h"
#include "board_rig.h"
#include "core/fpga/fpga_bus.h"
#include "core/fpga/fpga_sequences.h"
#include "core/fpga/sem_lock.h"
#include "core/panel/front_panel.h"
#include "core/state/startup_words.h"
#include "core/state/sys_run_state.h"
#include "core/store/cali_data.h"
#include "core/store/param_store.h"
#include "core/text/system_printf.h"
#include "core/util/rtc_clock.h"
#include "fake_page.h"
#include "framework/draw/image_cache.h"
#include "framework/draw/keo_draw.h"
#include "framework/fonts/font_store.h"
#include "framework/menu/sys_tools.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/scpi/scpi.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "measure/cursor/cursor_draw.h"
#include "measure/cursor_page/cursor_page.h"
#include "measure/draw/measure_draw.h"
#include "measure/engine/live_measure_acquisition.h"
#include "measure/engine/measure_engine.h"
#include "measure/page/measure_page.h"
#include "pages/placeholders/utility_page_placeholder.h"
#include "pages/system/factory_info.h"
#include "pages/system/system_page.h"
#include "platform/board_path.h"
#include "platform/cali_data_layout.h"
#include "platform/sim/control/sim_board.h"
#include "platform/sim/devices/sim_command_runner.h"
#include "trigger/page/trigger_page.h"
#include "trigger/page/trigger_scpi.h"
#include "support/private_sem_key.h"
#include "support/scpi_queues.h"

// Starts the board; why it did not start goes to `error`.
inline ManualClock& StartedManualClock(SimBoard& board, std::string& error)
{
    // Starting the board is a side effect of initialising the clock member. The cast holds only
    // because the rig gives the board a ManualClock. A failed start does not stop construction, so
    // a test has to look at startError.
    board.Start(error);
    return static_cast<ManualClock&>(board.BoardClock());
}

// Before the board starts; true when there was something to write.
inline bool WriteRigBoardJson(const std::filesystem::path& root, const std::string& json)
{
    if (json.empty())
        return false;
    std::filesystem::create_directories(root / "sim");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // board can read it.
    std::ofstream(root / "sim" / "board.json") << json;
    return true;
}

class InstrumentRig {
public:
    InstrumentRig() : InstrumentRig(std::string()) {}
    // A board that reads boardJson as its simroot/sim/board.json (none when empty).
    explicit InstrumentRig(const std::string& boardJson) : boardJsonWritten(WriteRigBoardJson(root.Path(), boardJson))
    {
        wiring.Wire({.tcpPort = 0, .vxi11Enabled = false});
        InstrumentWiring::WireMeasurement(*measureEngine, measureAcquisition, measure, cursorDraw);
        // The lambda captures this rig's address, one more reason why the rig can't be copied.
        loopServices.passEnded = [this] { wiring.Progress().PassEnded(); };
        // The wiring names the file under the process's one board root; each rig has its own.
        state.BindCaliData(cali.get(), BoardPathFor(BoardKind::Simulated, root.Path(), kCaliDataFile));
        InstallCommandRunner(&board.Runner());
        // No font loader runs here to raise this flag.
        FontsLoaded.store(1);
    }
    ~InstrumentRig()
    {
        // The global pointers are cleared while the state and the runner still exist; the members
        // are destroyed only after this body ends.
        FpgaBus::BindSysRunState(nullptr);
        InstallCommandRunner(nullptr);
        // Both flags belong to the process, so they go back to 0 for the next rig.
        FontsLoaded.store(0);
        MainReady.store(0);
        // The queues are found through the root path, so this comes before the root member is
        // gone.
        RemoveScpiQueues(root.Path());
        board.Stop();
    }
    InstrumentRig(const InstrumentRig&) = delete;
    InstrumentRig& operator=(const InstrumentRig&) = delete;

    // Start-up steps 3 to 19 as main runs them, the hardware report passing.
    void StartUp()
    {
        // Taken before the first step and handed to HandshakeAndShow at the end, so the steps
        // between run under the lock.
        SysMutexLock lock(_SysMutex());
        OpenFpgaBus(parts);
        state.Init();
        ReadFactoryFiles(parts);
        // Read early but used only by FinishSettings, after pages and hardware have been set up.
        const int selected = BindPanelAndReadSelectedChannel(parts);
        InitDrawerAndAdcs(parts);
        // Decided once, then used both to register the pages and to open the saved one, so the two
        // steps agree.
        const StartSettings settings = DecideSettings(parts);
        RegisterPages(parts, settings);
        ApplyChannelOnMask(parts);
        OpenSavedPage(parts, settings);
        ReapplyHardware(parts);
        FinishSettings(parts, selected);
        HandshakeAndShow(parts, lock, [] {});
    }

    // One pass for each call. What has to last from one pass to the next is kept in `loop`.
    PassEnd Pass() { return RunMainLoopPass(parts, loop, loopServices); }
    // Take it before and after a step: the difference is the number of register writes the step
    // made.
    size_t WriteCount() { return board.SimFpga().Writes().size(); }

    // First member, so SCOPE_ROOT points at the temporary folder before anything else is built,
    // and is restored only after everything else is destroyed.
    ScopedBoardRoot root;
    std::filesystem::path imageFile = PrepareParamFiles(root.Path());
    // Its place matters: board.json has to be written after the root exists and before the board
    // is built and started.
    bool boardJsonWritten = false;
    SimBoard board{root.Path(), std::make_unique<ManualClock>(1000)};
    // Must stay above `clock`, whose initialiser writes into it.
    std::string startError;  // empty once the board started
    ManualClock& clock = StartedManualClock(board, startError);
    PrivateSemKey key;
    // Panel paths are mapped under this rig's own root.
    FrontPanel panel{clock, [this](std::string_view path) {
                         return BoardPathFor(BoardKind::Simulated, root.Path(), path);
                     }};
    std::unique_ptr<_SysRunInfo> info = std::make_unique<_SysRunInfo>();
    HwCmdQueue hwCmds;
    Ysystem vertical{key.Key()};
    Xsystem horizontal{key.Key()};
    TriggerCtrl trigger{key.Key()};
    // Needs the board's EEPROM and the settings image, both prepared by members above.
    ParamStore params{board.Eeprom(), imageFile.string()};
    DsoCore core;
    keo_draw drawer{key.Key()};
    PromptMessages prompts{clock};
    scpi engine{root.Path(), clock, 0};
    SemLock menuLock{key.Key()};
    TaskManager tasks{menuLock, params};
    SysTools tools{clock, tasks};
    RtcClock rtc{board.Rtc(), board.Runner()};
    FpgaBus bus{clock, key.Key()};
    FpgaSequences sequences{bus};
    SysRunState state{*info, clock};
    FontStore fonts;
    ImageCache pictures;
    // A member because `parts` takes its address.
    const int slot5 = 0;

    // Shared by both channel pages and declared before them, as they keep a reference to it.
    std::vector<std::string> log;
    UtilityPagePlaceholder utility{state, prompts};
    // Starts as a fresh block, not read from a file here; the constructor binds it to the
    // calibration path under this root.
    std::unique_ptr<CaliData> cali = std::make_unique<CaliData>();
    FactoryInfo factory{root.Path(), bus, state};
    // Dereferences info and cali, so both must already be allocated at this point.
    AcquisitionServices services{clock, tasks,     state,  *info,  vertical, horizontal, trigger,  core,
                                 bus,   sequences, panel,  prompts, params,  drawer,     hwCmds,   *cali};
    TaskForSystem system{services, factory};
    FakePage ch1{log};
    FakePage ch2{log};
    TaskForTrigger trigPage{services, tools};
    std::unique_ptr<MeasureEngine> measureEngine = std::make_unique<MeasureEngine>();
    LiveMeasureAcquisition measureAcquisition{state, vertical, horizontal, core};
    _measure_draw measureDraw{&fonts};
    TaskForMeasure measure{services, {*measureEngine, measureDraw}};
    ImageCache cursorPictures;
    _cursor_draw cursorDraw{cursorPictures, &fonts};
    TaskForCursor cursor{services, cursorDraw};
    // Seven pages and the closing kTaskTableEnd row make the eight. Only CH1 and CH2 are recording
    // pages, and they have no SCPI table; the other rows point to the page objects declared above.
    std::array<TaskTableRow, 8> table{{
        {task_id::kSystem, "SYSTEM", &system, TaskForSystem::ScpiTable()},
        {task_id::kUtility, "Utility", &utility, UtilityPagePlaceholder::ScpiTable()},
        {task_id::kCh1, "CH1", &ch1, nullptr},
        {task_id::kCh2, "CH2", &ch2, nullptr},
        {task_id::kTrigger, "Trigger", &trigPage, TriggerCommandTable()},
        {task_id::kMeasure, "Measure", &measure, TaskForMeasure::ScpiTable()},
        {task_id::kCursor, "Cursor", &cursor, TaskForCursor::ScpiTable()},
        {kTaskTableEnd, "KnowTask", nullptr, nullptr},
    }};

    // No FFT worker: its detached thread would outlive the rig.
    Instrument parts{board,  clock,    panel,  *info,   hwCmds,  vertical, horizontal, trigger,  state,
                     core,   bus,      sequences, params, drawer, prompts, engine,     tools,    rtc,
                     tasks,  fonts,    pictures, utility, *cali,  table,   &slot5,  system, factory, nullptr,
                     nullptr};
    // Built from `parts`, so it has to follow it; the constructor body then does the actual
    // wiring.
    InstrumentWiring wiring{parts};
    MainLoopServices loopServices;
    // Carried from pass to pass, so a new rig starts with a fresh loop.
    MainLoopState loop;
};
