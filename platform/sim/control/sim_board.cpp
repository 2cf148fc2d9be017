/*
 * Builds a whole board out of simulated devices under one root folder and lets the control socket
 * steer it. Start runs in dependency order: folders, settings, the files the firmware expects, the
 * devices, then the socket, and last the console and the screen. The Board accessors hand out the
 * devices made there, and control handlers reach the same board from the socket's thread. A
 * failing step ends Start with its message and leaves the later steps undone.
 */
#include "platform/sim/control/sim_board.h"

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "platform/board_path.h"
#include "platform/cali_data_layout.h"
#include "platform/sim/control/control_protocol.h"
#include "platform/sim/control/screen_dump.h"
#include "platform/sim/devices/sim_backlight.h"
#include "platform/sim/devices/sim_command_runner.h"
#include "platform/sim/devices/sim_console.h"
#include "platform/sim/devices/sim_usb_disk.h"
#include "platform/sim/devices/sim_vxi11.h"
#include "platform/sim/fpga/cali_file_generator.h"
#include "platform/sim/fpga/fpga_analog_side.h"
#include "platform/sim/fpga/sim_signals.h"
#include "platform/sim/panel/sim_panel.h"

namespace fs = std::filesystem;

namespace {

// Board paths the firmware opens, plus the simulator's own sim/ and run/.
constexpr const char* kRootFolders[] = {
    "sim", "run", "dev", "sys", "proc/net", "home/user", "udisk", "etc/network", "etc/init.d",
};

std::vector<std::string> JsonLines(const nlohmann::json& document)
{
    std::vector<std::string> lines;
    const std::string text = document.dump(2);
    size_t start = 0;
    // The dump has no final newline, and newlines inside strings are escaped, so each one found is
    // a line break of the layout. The last piece ends at text.size(), which puts start one past it
    // and ends the loop.
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

bool MakeSimulatedRootFolders(const fs::path& root, std::string& error)
{
    for (const char* folder : kRootFolders) {
        std::error_code failure;
        // Existing folders are no failure, so a root can be started again; missing parents such as
        // proc are made on the way.
        fs::create_directories(root / folder, failure);
        if (failure) {
            error = "cannot create " + (root / folder).string() + ": " + failure.message();
            return false;
        }
    }
    // Only this user may talk to the board's control socket.
    ::chmod((root / "run").c_str(), 0700);
    return true;
}

// Members are built in the order of their declaration, so root_ and clock_ exist before the panel,
// console and socket that take them. Those three exist from construction, so Stop has them to call
// even when Start failed early or never ran.
SimBoard::SimBoard(fs::path root, std::unique_ptr<Clock> clock)
    : root_(std::move(root)),
      clock_(std::move(clock)),
      panel_(std::make_unique<SimPanel>(root_, *clock_)),
      console_(std::make_unique<SimConsole>(root_)),
      control_(ControlSocketPath(root_))
{
}

// Joins the control thread before any member is destroyed, since its handlers use the devices.
SimBoard::~SimBoard() { Stop(); }

// Like the device accessors below it, this dereferences a pointer that Start fills, so it needs a
// successful Start first.
CommandRunner& SimBoard::Runner() { return *runner_; }

RtcDevice& SimBoard::Rtc() { return *rtc_; }

I2cEeprom& SimBoard::Eeprom() { return *eeprom_; }

FpgaPort& SimBoard::Fpga() { return *fpga_; }

Framebuffer& SimBoard::Display() { return *display_; }

Backlight& SimBoard::BacklightDevice() { return *backlight_; }

TempSensor& SimBoard::TemperatureSensor() { return *tempSensor_; }

UeventSource& SimBoard::DeviceEvents() { return *deviceEvents_; }

LinkQuery& SimBoard::EthernetLink() { return *link_; }

NetIf& SimBoard::NetworkInterface() { return *netIf_; }

UsbtmcDevice& SimBoard::Usbtmc() { return *usbtmc_; }

RpcRegistrar& SimBoard::Rpc() { return *rpc_; }

// Reads config_, which Start loads; before that these are the defaults, such as port 777.
BoardProgramSettings SimBoard::ProgramSettings() const
{
    return {config_.scpiStartDelayMs, config_.scpiTcpPort, config_.vxi11.enabled};
}

bool SimBoard::Start(std::string& error)
{
    if (!MakeSimulatedRootFolders(root_, error))
        return false;
    if (!LoadBoardConfig(root_ / "sim" / "board.json", config_, error))
        return false;
    // A board comes calibrated: the file matches what its front end does.
    if (!EnsureCalibrationFile(BoardPathFor(BoardKind::Simulated, root_, kCaliDataFile), CalTruth(config_.fpga.calTruth),
                               error))
        return false;
    if (!EnsureSimInterfaceList(root_, error) || !EnsureSimNetworkFiles(root_, config_.lan, config_.gateway, error))
        return false;
    tempSensor_ = std::make_unique<SimTempSensor>(config_.temperature);
    deviceEvents_ = std::make_unique<SimUeventSource>(UeventSocketPath(root_));
    link_ = std::make_unique<SimLinkQuery>(config_.link);
    netIf_ = std::make_unique<SimNetIf>(config_.lan);
    runner_ = std::make_unique<SimCommandRunner>(root_, config_.gateway);
    // Needs *runner_, so the runner is made before it.
    backlight_ = std::make_unique<SimBacklight>(root_, *clock_, *runner_);
    rtc_ = std::make_unique<SimRtc>(root_ / "sim" / "rtc.json", config_.rtcFault);
    if (!rtc_->Load(error))
        return false;
    eeprom_ = std::make_unique<SimEeprom>(root_ / "sim" / "eeprom.bin", config_.eepromFault);
    fpga_ = std::make_unique<VirtualFpga>(*clock_, root_ / "sim" / "fpga-writes.log", config_.fpga.faults, config_.boardId,
                                          config_.fpga.version);
    if (config_.fpga.logWrites && !fpga_->SetFileLog(true, error))
        return false;
    signals_ = std::make_unique<SimSignals>(config_.signals);
    signals_->SetBus(config_.bus);
    // The same calTruth went into making the calibration file above. With different values in the
    // two places, the firmware would correct errors that the simulated front end does not have.
    AddAnalogSideDecoders(*fpga_, *signals_, config_.fpga.acquisition, config_.fpga.calTruth, config_.fpga.adc);
    usbtmc_ = std::make_unique<SimUsbtmc>(BoardPathFor(BoardKind::Simulated, root_, "/dev/usbtmc0"), config_.usbtmc,
                                          *clock_);
    if (!usbtmc_->Start(error))
        return false;
    rpc_ = MakeSimRpcRegistrar(config_.vxi11);
    display_ = std::make_unique<SimFramebuffer>(root_, config_.framebuffer, config_.vsyncHz, *clock_);
    if (!panel_->Start(error))
        return false;
    // Registered before serving starts, because a request arriving earlier would be told that its
    // command is unknown. It also has to follow the making of the devices, which the registrations
    // dereference.
    RegisterControlCommands();
    if (!control_.Start(error))
        return false;
    // Only after the socket is ours: a second board on the same root must not blank the
    // screen of the one already running, nor read its console.
    return console_->Start(error) && display_->Create(error);
}

void SimBoard::Stop()
{
    // The socket goes first: once its thread is joined, no control handler can touch the panel
    // while it stops.
    control_.Stop();
    panel_->Stop();
    console_->Stop();
}

void SimBoard::RegisterControlCommands()
{
    RegisterRtcControl(control_, *rtc_);
    RegisterEepromControl(control_, *eeprom_);
    RegisterFpgaControl(control_, *fpga_);
    RegisterSignalControl(control_, *signals_);
    RegisterBusControl(control_, *signals_);
    RegisterTempControl(control_, *tempSensor_);
    RegisterLinkControl(control_, *link_);
    RegisterLanControl(control_, *netIf_);
    RegisterUsbtmcControl(control_, *usbtmc_);
    RegisterUsbControl(control_, root_);
    panel_->RegisterControlCommands(control_);
    RegisterFramebufferControl(control_, root_, config_.framebuffer);
    // Runs on the control thread without a lock; config_ is written only by Start, before that
    // thread exists.
    control_.Register("board", "the effective board.json", [this](std::span<const std::string>) {
        return ControlReply{JsonLines(BoardConfigJson(config_)), {}};
    });
    control_.Register("pwm", "the beeper PWM as the firmware set it", [this](std::span<const std::string>) {
        // One copy feeds all five lines, so they come from the same reading.
        const SimPwmState pwm = runner_->Pwm();
        return ControlReply{{"exported " + std::to_string(pwm.exported),
                             "period " + std::to_string(pwm.period),
                             "duty " + std::to_string(pwm.duty),
                             "enabled " + std::to_string(pwm.enabled),
                             "enables " + std::to_string(pwm.enableCount)},
                            {}};
    });
    control_.Register("backlight", "the backlight level as the firmware set it", [this](std::span<const std::string>) {
        // An empty optional prints as unset, which keeps it apart from a real level of 0.
        const std::optional<int> level = runner_->Backlight();
        return ControlReply{{"level " + (level ? std::to_string(*level) : std::string("unset"))}, {}};
    });
}
