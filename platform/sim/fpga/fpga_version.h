#pragma once

#include <cstdint>

// What the identity registers read: 832 the version (major in the high byte, minor in the
// low), 830 the build. board.json "fpga": {"version": [version, build]}.
struct SimFpgaVersion {
    uint16_t version = 0x0103;
    uint16_t build = 5;
};
