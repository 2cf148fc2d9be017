#pragma once
// The simulated board: every device seam stands in under one root folder, and a control
// socket lets simctl and the tests steer it.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/board.h"
#include "platform/sim/control/board_config.h"
#include "platform/sim/control/control_socket.h"
#include "platform/sim/devices/sim_eeprom.h"
#include "platform/sim/devices/sim_framebuffer.h"
#include "platform/sim/devices/sim_link.h"
#include "platform/sim/devices/sim_net_if.h"
#include "platform/sim/devices/sim_temp_sensor.h"
#include "platform/sim/devices/sim_uevent_source.h"
#include "platform/sim/devices/sim_usbtmc.h"
#include "platform/sim/fpga/virtual_fpga.h"

class SimCommandRunner;
class SimConsole;
class SimPanel;
class SimSignals;

class SimBoard final : public Board {
public:
    // Tests pass their own clock (a ManualClock); the program runs on the monotonic clock.
    explicit SimBoard(std::filesystem::path root, std::unique_ptr<Clock> clock = std::make_unique<MonotonicClock>());
    ~SimBoard() override;

    // Makes the root's folders, reads board.json and the kept clock offset, opens the
    // command log and starts the control socket. On failure the error names what went wrong.
    bool Start(std::string& error);
    // Stops the control socket and removes it; the panel's port links go too, and the console
    // is written out.
    void Stop() override;

    BoardKind Kind() const override { return BoardKind::Simulated; }
    CommandRunner& Runner() override;
    Clock& BoardClock() override { return *clock_; }
    RtcDevice& Rtc() override;
    I2cEeprom& Eeprom() override;
    FpgaPort& Fpga() override;
    Framebuffer& Display() override;
    Backlight& BacklightDevice() override;
    TempSensor& TemperatureSensor() override;
    UeventSource& DeviceEvents() override;
    LinkQuery& EthernetLink() override;
    NetIf& NetworkInterface() override;
    UsbtmcDevice& Usbtmc() override;
    RpcRegistrar& Rpc() override;
    BoardProgramSettings ProgramSettings() const override;

    const std::filesystem::path& Root() const { return root_; }
    const BoardConfig& Config() const { return config_; }
    ControlSocket& Control() { return control_; }
    SimCommandRunner& SimRunner() { return *runner_; }
    VirtualFpga& SimFpga() { return *fpga_; }
    // The signals on the inputs; made by Start.
    SimSignals& Signals() { return *signals_; }
    // Start makes its ports, before the program opens them.
    SimPanel& Panel() { return *panel_; }

private:
    void RegisterControlCommands();

    std::filesystem::path root_;
    std::unique_ptr<Clock> clock_;
    BoardConfig config_;
    std::unique_ptr<SimCommandRunner> runner_;
    std::unique_ptr<SimRtc> rtc_;
    std::unique_ptr<SimEeprom> eeprom_;
    std::unique_ptr<SimSignals> signals_;  // before fpga_, whose counters read it
    std::unique_ptr<VirtualFpga> fpga_;
    std::unique_ptr<SimPanel> panel_;
    std::unique_ptr<SimFramebuffer> display_;
    std::unique_ptr<Backlight> backlight_;
    std::unique_ptr<SimTempSensor> tempSensor_;
    std::unique_ptr<SimUeventSource> deviceEvents_;
    std::unique_ptr<SimLinkQuery> link_;
    std::unique_ptr<SimNetIf> netIf_;
    std::unique_ptr<SimUsbtmc> usbtmc_;
    std::unique_ptr<RpcRegistrar> rpc_;
    std::unique_ptr<SimConsole> console_;
    ControlSocket control_;
};

// The folders of a simulated root, created at start.
bool MakeSimulatedRootFolders(const std::filesystem::path& root, std::string& error);
