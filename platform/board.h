#pragma once
// A board hands out its device seams. The device board opens the real kernel interfaces;
// the simulated board stands in for them under its root.

#include <cstdint>
#include <optional>

#include "platform/backlight.h"
#include "platform/board_kind.h"
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/fpga_port.h"
#include "platform/framebuffer.h"
#include "platform/i2c_eeprom.h"
#include "platform/link_query.h"
#include "platform/net_if.h"
#include "platform/rpc_registrar.h"
#include "platform/rtc_device.h"
#include "platform/temp_sensor.h"
#include "platform/uevent_source.h"
#include "platform/usbtmc_device.h"

// What a board may set for the program at start; unset, the program's own defaults hold.
struct BoardProgramSettings {
    std::optional<int64_t> scpiStartDelayMs;
    std::optional<uint16_t> scpiTcpPort;
    std::optional<bool> vxi11Enabled;
};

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
    virtual NetIf& NetworkInterface() = 0;
    // Used by the USBTMC thread only.
    virtual UsbtmcDevice& Usbtmc() = 0;
    // Used by the VXI-11 thread only.
    virtual RpcRegistrar& Rpc() = 0;
    // The simulated board takes them from its board.json; the device sets none.
    virtual BoardProgramSettings ProgramSettings() const = 0;
    // Ends what runs beside the program (the simulated board's control socket and panel
    // links), for a process that ends without tearing its objects down.
    virtual void Stop() = 0;
};
