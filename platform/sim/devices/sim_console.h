#pragma once
// The console the firmware sends to its "/dev/null": on the simulated board a FIFO in the root,
// read by a thread of its own into root/sim/console.log, which keeps at most 8 MiB (the older
// part moves to console.log.1), so bad input from a client cannot fill the disk.

#include <filesystem>
#include <string>
#include <thread>

#include "platform/sim/devices/capped_log.h"
#include "platform/unique_fd.h"

inline constexpr uint64_t kConsoleLogMaxBytes = 8 * 1024 * 1024;

class SimConsole {
public:
    explicit SimConsole(const std::filesystem::path& root);
    ~SimConsole();
    SimConsole(const SimConsole&) = delete;
    SimConsole& operator=(const SimConsole&) = delete;

    // Makes the FIFO (replacing anything else of its name) and starts the reader.
    bool Start(std::string& error);
    // Writes out what the FIFO holds and ends the reader. The FIFO stays open, so a thread that
    // writes a last line before the process ends neither blocks on opening it nor gets SIGPIPE.
    void Stop();

private:
    void ReadPipe();
    void Drain();

    const std::filesystem::path pipePath_;
    CappedLog log_;    // reader thread only
    UniqueFd pipe_;    // read and write: the FIFO never reports an end when a writer closes
    UniqueFd wakeup_;  // eventfd that ends ReadPipe()
    std::thread reader_;
};
