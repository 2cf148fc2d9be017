/*
 * Brings the board up for the life of the process and takes it down on a stop signal. The
 * constructor blocks the signals, builds the board, registers its command runner and announces the
 * process, in that order; a failed build ends the process there, so the other methods use board_
 * without a null check. The settings getters fall back to a built-in default when the board's
 * settings leave a value out.
 */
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
#include "platform/make_board.h"
#include "platform/unique_fd.h"
#include "remote/tcp_scpi_server.h"

ProgramBoard::ProgramBoard()
{
    BlockStopSignals();
    std::string error;
    board_ = MakeBoard(ActiveBoardKind(), PanelKeyNames(), error);
    if (!board_) {
        std::fprintf(stderr, "scopeapp: %s\n", error.c_str());
        std::fflush(nullptr);
        std::_Exit(1);
    }
    InstallCommandRunner(&board_->Runner());
    PrintStartLine();
}

// The runner belongs to the board, so it is unregistered in the body, before board_ is destroyed
// as a member.
ProgramBoard::~ProgramBoard() { InstallCommandRunner(nullptr); }

int64_t ProgramBoard::ScpiStartDelayMs() const
{
    return board_->ProgramSettings().scpiStartDelayMs.value_or(kScpiDefaultStartDelayMs);
}

uint16_t ProgramBoard::ScpiTcpPort() const { return board_->ProgramSettings().scpiTcpPort.value_or(kScpiTcpPort); }

bool ProgramBoard::Vxi11Enabled() const { return board_->ProgramSettings().vxi11Enabled.value_or(true); }

void ProgramBoard::PrintStartLine() const
{
    const bool simulated = board_->Kind() == BoardKind::Simulated;
    const std::string pid = std::to_string(::getpid());
    const std::string line = simulated
                                 ? "scopeapp: simulated board, root " + SimulatedRoot().string() + ", pid " + pid + "\n"
                                 : "scopeapp: device board, pid " + pid + "\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
    if (!simulated)
        return;
    // The console output the firmware sends to "/dev/null" is kept on the simulated board.
    UniqueFd log(::open(BoardPath("/dev/null").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (log.IsOpen())
        (void)!::write(log.Get(), line.data(), line.size());
}

// The detached thread keeps `this`, so the object must live until the process ends; an empty
// `beforeExit` would throw when called.
void ProgramBoard::StartStopWatcher(std::function<void()> beforeExit)
{
    StartDetachedThread("stop-watcher", [this, beforeExit = std::move(beforeExit)] {
        WaitForStopSignal();
        beforeExit();
        board_->Stop();
        std::fflush(nullptr);
        // The other threads run on: the process ends without tearing their objects down.
        std::_Exit(0);
    });
}
