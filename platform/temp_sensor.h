#pragma once
// The board's temperature sensor: a reading is a signed 16-bit value in sixteenths of a
// degree Celsius, in host byte order as the driver hands it out.

#include <cstdint>
#include <memory>

inline constexpr char kTempSensorDevice[] = "/dev/ds18b20";

class TempSensor {
public:
    virtual ~TempSensor() = default;

    // Opens the sensor: the descriptor, or the negative result of a failed open.
    virtual int Open() = 0;
    virtual bool IsOpen() const = 0;
    // False when the sensor is not open or the read failed.
    virtual bool Read(int16_t& sixteenths) = 0;
};

std::unique_ptr<TempSensor> MakeDeviceTempSensor();
