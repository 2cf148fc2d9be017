#pragma once
// The FPGA loader: configures the FPGA from Data/FpgaBit/FPGA.bit (relative to the working
// directory) through its slave-serial pins on the GPIO5 block, reporting on `out`.

#include <cstddef>
#include <ostream>

#include "platform/clock.h"
#include "platform/gpio5.h"

inline constexpr char kFpgaBitFile[] = "Data/FpgaBit/FPGA.bit";
inline constexpr size_t kFpgaBitSize = 3 * 1024 * 1024;  // the largest bit stream taken
inline constexpr int kLoaderSetupFailed = 255;

// 0 once the stream was clocked in, whether DONE came up or not; kLoaderSetupFailed when a
// set-up step failed (the memory device is then closed again).
int LoadFabric(Gpio5& gpio, Clock& clock, std::ostream& out);
