#include "platform/board.h"
#include "platform/board/device_command_runner.h"

DeviceBoard::DeviceBoard() : runner_(std::make_unique<DeviceCommandRunner>()) {}

DeviceBoard::~DeviceBoard() = default;
