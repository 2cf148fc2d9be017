#include "platform/gpio5.h"

#include "platform/board_path.h"
#include "platform/sim/control/board_config.h"
#include "platform/sim/devices/sim_gpio5.h"
#ifdef SCOPE_DEVICE_GPIO5
#include "platform/board/gpio5.h"
#endif

std::unique_ptr<Gpio5> MakeGpio5(BoardKind kind, Clock& clock, std::string& error)
{
    if (kind == BoardKind::Device) {
#ifdef SCOPE_DEVICE_GPIO5
        return MakeDeviceGpio5();
#else
        error = "no device board in this build";
        return nullptr;
#endif
    }
    // Only the loader's section matters here, but a board.json the board would refuse is
    // refused here too.
    BoardConfig config;
    if (!LoadBoardConfig(SimulatedRoot() / "sim" / "board.json", config, error))
        return nullptr;
    return std::make_unique<SimGpio5>(SimulatedRoot(), config.loader, clock);
}
