#pragma once
// A board hands out its device seams. The device board opens the real kernel interfaces;
// the simulated board stands in for them under its root.

#include <filesystem>
#include <memory>

#include "platform/backlight.h"
#include "platform/board_kind.h"
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/fpga_port.h"
#include "platform/framebuffer.h"
#include "platform/i2c_eeprom.h"
#include "platform/link_query.h"
#include "platform/rtc_device.h"
#include "platform/temp_sensor.h"
#include "platform/uevent_source.h"

class Board {
public:
    virtual ~Board() = default;
    virtual BoardKind Kind() const = 0;
    virtual CommandRunner& Runner() = 0;
    virtual Clock& BoardClock() = 0;
    virtual RtcDevice& Rtc() = 0;
    virtual I2cEeprom& Eeprom() = 0;
    virtual FpgaPort& Fpga() = 0;
    virtual Framebuffer& Display() = 0;
    virtual Backlight& BacklightDevice() = 0;
    virtual TempSensor& TemperatureSensor() = 0;
    virtual UeventSource& DeviceEvents() = 0;
    virtual LinkQuery& EthernetLink() = 0;
};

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

private:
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
};
