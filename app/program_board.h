#pragma once
// The board scopeapp runs on, up before any other process-wide object: on the simulated board
// its panel ports, control socket and command log exist before the front panel opens its
// ports. The stop signals are blocked first, so every thread inherits the mask.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/board.h"

class ProgramBoard {
public:
    // Prints the start line once the board is up. A simulated board that cannot start (another instance runs on its root) ends the process
    // with status 1 and the reason on standard error: nothing else can be built without it.
    ProgramBoard();
    ~ProgramBoard();
    ProgramBoard(const ProgramBoard&) = delete;
    ProgramBoard& operator=(const ProgramBoard&) = delete;

    Board& Get() { return *board_; }

    int64_t ScpiStartDelayMs() const;
    uint16_t ScpiTcpPort() const;
    bool Vxi11Enabled() const;

    // On SIGTERM or SIGINT: `beforeExit` runs, the simulated board's control socket and panel
    // links go, the process ends with 0.
    void StartStopWatcher(std::function<void()> beforeExit);

private:
    // On standard output (and, on the simulated board, its console log) as soon as the board
    // answers on its control socket.
    void PrintStartLine() const;

    std::unique_ptr<Board> board_;
};
