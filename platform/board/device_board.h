/*
 * Owns one object for each hardware seam and lends it out by reference, so a borrowed reference is
 * valid only while the board lives. Callers see the abstract interfaces, and the same object comes
 * back on each call.
 */
#pragma once
// The device board: every seam opens the real kernel interface.

#include <memory>

#include "platform/board.h"

class DeviceBoard final : public Board {
public:
    DeviceBoard();
    ~DeviceBoard() override;
    BoardKind Kind() const override { return BoardKind::Device; }
    CommandRunner& Runner() override { return *runner_; }
    Clock& BoardClock() override { return clock_; }
    RtcDevice& Rtc() override { return *rtc_; }
    I2cEeprom& Eeprom() override { return *eeprom_; }
    FpgaPort& Fpga() override { return *fpga_; }
    Framebuffer& Display() override { return *display_; }
    Backlight& BacklightDevice() override { return *backlight_; }
    TempSensor& TemperatureSensor() override { return *tempSensor_; }
    UeventSource& DeviceEvents() override { return *deviceEvents_; }
    LinkQuery& EthernetLink() override { return *link_; }
    NetIf& NetworkInterface() override { return *netIf_; }
    UsbtmcDevice& Usbtmc() override { return *usbtmc_; }
    RpcRegistrar& Rpc() override { return *rpc_; }
    // Empty optionals leave the program's own defaults in force.
    BoardProgramSettings ProgramSettings() const override { return {}; }
    void Stop() override {}

private:
    // Declared first because members are built in declaration order and destroyed in reverse: the
    // EEPROM seam receives this clock and must not outlive it.
    MonotonicClock clock_;
    std::unique_ptr<CommandRunner> runner_;
    std::unique_ptr<RtcDevice> rtc_;
    std::unique_ptr<I2cEeprom> eeprom_;
    std::unique_ptr<FpgaPort> fpga_;
    std::unique_ptr<Framebuffer> display_;
    std::unique_ptr<Backlight> backlight_;
    std::unique_ptr<TempSensor> tempSensor_;
    std::unique_ptr<UeventSource> deviceEvents_;
    std::unique_ptr<LinkQuery> link_;
    std::unique_ptr<NetIf> netIf_;
    std::unique_ptr<UsbtmcDevice> usbtmc_;
    std::unique_ptr<RpcRegistrar> rpc_;
};
