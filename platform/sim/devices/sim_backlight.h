#pragma once
// The simulated "/dev/bl": a write sets the level "simctl backlight" shows and appends
// "<monotonic ms>\t<level>" to root/sim/backlight.log.

#include <filesystem>

#include "platform/backlight.h"

class Clock;
class SimCommandRunner;

class SimBacklight final : public Backlight {
public:
    SimBacklight(const std::filesystem::path& root, const Clock& clock, SimCommandRunner& runner);
    void WriteLevel(uint8_t level) override;

private:
    const std::filesystem::path logPath_;
    const Clock& clock_;
    SimCommandRunner& runner_;
};
