#pragma once
// The timing settings of the serial-bus triggers that follow the sample rate: the trigger
// control implements it, the horizontal system reads it when the memory depth changes.

#include <cstdint>

class BusTriggerTiming {
public:
    virtual ~BusTriggerTiming() = default;
    // The rate of trigger type 12 (RS232), 15 (CAN) or 16 (LIN); 0 for other types.
    virtual uint32_t BusRate(int trigType) const = 0;
    // The SPI trigger's time-out count (type 14).
    virtual uint32_t TimeoutCount() const = 0;
};
