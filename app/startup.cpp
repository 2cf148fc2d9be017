/*
 * Runs the program on one board, simulated or device, from bring-up to stop signal, and returns
 * the exit status. Both functions keep the board as a local, register its runner before the screen
 * opens, then block in WaitForStopSignal, so SIGTERM and SIGINT must already be blocked when they
 * are called. The simulated path also checks that the board started, appends its start line to a
 * log and starts the SCPI service.
 */
#include "app/startup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/panel_key_names.h"
#include "app/scpi_service.h"
#include "app/screen_drawer.h"
#include "app/stop_signals.h"
#include "core/system_printf.h"
#include "platform/board_path.h"
#include "platform/sim/sim_board.h"
#include "platform/unique_fd.h"

namespace {

// The console output the firmware sends to "/dev/null" is kept on the simulated board.
void AppendToConsoleLog(const std::filesystem::path& root, const std::string& line)
{
    const std::string path = BoardPathFor(BoardKind::Simulated, root, "/dev/null");
    UniqueFd log(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (log.IsOpen())
        (void)!::write(log.Get(), line.data(), line.size());
}

}  // namespace

int RunOnSimulatedBoard(const std::filesystem::path& root)
{
    SimBoard board(root);
    board.Panel().SetKeyNames(PanelKeyNames());
    std::string error;
    // Makes the panel's serial ports too, before anything opens them.
    if (!board.Start(error)) {
        std::fprintf(stderr, "scopeapp: %s\n", error.c_str());
        return 1;
    }
    InstallCommandRunner(&board.Runner());

    const std::string startLine = "scopeapp: simulated board, root " + root.string() + ", pid " +
                                  std::to_string(::getpid()) + "\n";
    std::fputs(startLine.c_str(), stdout);
    std::fflush(stdout);
    AppendToConsoleLog(root, startLine);
    StartScpiService(board.Config().scpiStartDelayMs, board.Config().scpiTcpPort);
    InitScreenDrawer();
    OpenScreen(board);

    WaitForStopSignal();
    // The runner is part of the board, so it is unregistered before the board stops and goes out
    // of scope.
    InstallCommandRunner(nullptr);
    board.Stop();
    return 0;
}

int RunOnDevice()
{
    DeviceBoard board;
    InstallCommandRunner(&board.Runner());
    std::printf("scopeapp: device board, pid %d\n", static_cast<int>(::getpid()));
    std::fflush(stdout);
    InitScreenDrawer();
    OpenScreen(board);
    WaitForStopSignal();
    InstallCommandRunner(nullptr);
    return 0;
}
