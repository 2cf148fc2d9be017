#include "app/startup.h"
#include "app/stop_signals.h"
#include "platform/board_kind.h"
#include "platform/board_path.h"

int main()
{
    BlockStopSignals();
    if (ActiveBoardKind() == BoardKind::Simulated)
        return RunOnSimulatedBoard(SimulatedRoot());
    return RunOnDevice();
}
