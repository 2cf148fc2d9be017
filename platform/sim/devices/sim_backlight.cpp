/*
 * Passes each level to the command runner, which holds the current one, and then logs it with the
 * time.
 */
#include "platform/sim/devices/sim_backlight.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/clock.h"
#include "platform/sim/devices/sim_command_runner.h"
#include "platform/unique_fd.h"

SimBacklight::SimBacklight(const std::filesystem::path& root, const Clock& clock, SimCommandRunner& runner)
    : logPath_(root / "sim" / "backlight.log"), clock_(clock), runner_(runner)
{
}

void SimBacklight::WriteLevel(uint8_t level)
{
    runner_.SetBacklight(level);
    // One append per line, so a reader never sees half of one.
    const std::string line = std::to_string(clock_.NowMs()) + "\t" + std::to_string(level) + "\n";
    // Opened anew for each line, so a removed log is created again. If it cannot be opened, the
    // line is lost but the level stays set.
    UniqueFd log(::open(logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (log.IsOpen())
        (void)!::write(log.Get(), line.data(), line.size());
}
