/*
 * Builds the board for the requested kind: the device board is returned as constructed, while the
 * simulated one gets its key names, is started and is destroyed if starting fails.
 */
#include "platform/make_board.h"

#include "platform/board/device_board.h"
#include "platform/board_path.h"
#include "platform/sim/control/sim_board.h"
#include "platform/sim/panel/sim_panel.h"

std::unique_ptr<Board> MakeBoard(BoardKind kind, std::vector<PanelKeyName> keyNames, std::string& error)
{
    if (kind == BoardKind::Device)
        return std::make_unique<DeviceBoard>();
    auto sim = std::make_unique<SimBoard>(SimulatedRoot());
    sim->Panel().SetKeyNames(std::move(keyNames));
    if (!sim->Start(error))
        return nullptr;
    return sim;
}
