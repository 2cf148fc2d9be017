#pragma once
// The LCD backlight "/dev/bl": each write is one byte, the level 0..100. The device is opened
// for each write and closed again; when it does not open, the write does nothing.

#include <cstdint>
#include <memory>

class Backlight {
public:
    virtual ~Backlight() = default;
    virtual void WriteLevel(uint8_t level) = 0;
};

std::unique_ptr<Backlight> MakeDeviceBacklight();
