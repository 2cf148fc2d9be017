#include "app/program_board.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app/detached_thread.h"
#include "app/panel_key_names.h"
#include "app/stop_signals.h"
#include "core/text/system_printf.h"
#include "framework/scpi/scpi.h"
#include "platform/board_kind.h"
#include "platform/board_path.h"
#include "platform/sim/control/sim_board.h"
#include "platform/unique_fd.h"
#include "remote/tcp_scpi_server.h"

ProgramBoard::ProgramBoard()
{
    BlockStopSignals();
    if (ActiveBoardKind() == BoardKind::Device) {
        board_ = std::make_unique<DeviceBoard>();
    } else {
        auto sim = std::make_unique<SimBoard>(SimulatedRoot());
        sim->Panel().SetKeyNames(PanelKeyNames());
        std::string error;
        if (!sim->Start(error)) {
            std::fprintf(stderr, "scopeapp: %s\n", error.c_str());
            std::fflush(nullptr);
            std::_Exit(1);
        }
        sim_ = sim.get();
        board_ = std::move(sim);
    }
    InstallCommandRunner(&board_->Runner());
    PrintStartLine();
}

ProgramBoard::~ProgramBoard() { InstallCommandRunner(nullptr); }

int64_t ProgramBoard::ScpiStartDelayMs() const
{
    return sim_ ? sim_->Config().scpiStartDelayMs : kScpiDefaultStartDelayMs;
}

uint16_t ProgramBoard::ScpiTcpPort() const { return sim_ ? sim_->Config().scpiTcpPort : kScpiTcpPort; }

void ProgramBoard::PrintStartLine() const
{
    const std::string pid = std::to_string(::getpid());
    const std::string line = sim_ ? "scopeapp: simulated board, root " + sim_->Root().string() + ", pid " + pid + "\n"
                                  : "scopeapp: device board, pid " + pid + "\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
    if (!sim_)
        return;
    // The console output the firmware sends to "/dev/null" is kept on the simulated board.
    UniqueFd log(::open(BoardPath("/dev/null").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (log.IsOpen())
        (void)!::write(log.Get(), line.data(), line.size());
}

void ProgramBoard::StartStopWatcher(std::function<void()> beforeExit)
{
    StartDetachedThread("stop-watcher", [this, beforeExit = std::move(beforeExit)] {
        WaitForStopSignal();
        beforeExit();
        if (sim_)
            sim_->Stop();
        std::fflush(nullptr);
        // The other threads run on: the process ends without tearing their objects down.
        std::_Exit(0);
    });
}
