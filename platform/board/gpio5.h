#pragma once
// The processor's GPIO5 block mapped from the memory device. Built only for the board's own
// processor, so that no PC build can map its memory.

#include <memory>

#include "platform/gpio5.h"

std::unique_ptr<Gpio5> MakeDeviceGpio5();
