#pragma once
// The horizontal settings of a capture as the registers give them: the sample interval,
// the record and where in it the trigger falls.

#include <cstdint>

#include "platform/sim/fpga/virtual_fpga.h"

struct TimeBase {
    int64_t tsNs = 1;         // between record samples
    int64_t depth = 0;        // samples in a record
    int64_t pre = 0;          // samples before the reference instant R
    int64_t delayNs = 0;      // from the trigger to R
    int64_t holdoffNs = 0;    // from one trigger to the earliest next
    bool interpolating = false;

    // Addresses run over [FirstAddress, EndAddress); address a is sampled at R + a × Ts.
    int64_t FirstAddress() const { return -pre; }
    int64_t EndAddress() const { return depth - pre; }
};

TimeBase DecodeTimeBase(const FpgaRegisterFile& registers);
