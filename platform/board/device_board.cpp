/*
 * Builds each device seam once, when the board is constructed, through its factory function. The
 * EEPROM seam alone is given clock_, which must therefore be constructed before eeprom_.
 */
#include "platform/board/device_board.h"

#include "platform/board/device_command_runner.h"

DeviceBoard::DeviceBoard()
    : runner_(std::make_unique<DeviceCommandRunner>()), rtc_(MakeDeviceRtc()), eeprom_(MakeDeviceI2cEeprom(clock_)),
      fpga_(MakeDeviceFpgaPort()), display_(MakeDeviceFramebuffer()),
      backlight_(MakeDeviceBacklight()), tempSensor_(MakeDeviceTempSensor()), deviceEvents_(MakeDeviceUeventSource()),
      link_(MakeDeviceLinkQuery()),
      netIf_(MakeDeviceNetIf()),
      usbtmc_(MakeDeviceUsbtmc()),
      rpc_(MakePortmapperRegistrar())
{
}

DeviceBoard::~DeviceBoard() = default;
