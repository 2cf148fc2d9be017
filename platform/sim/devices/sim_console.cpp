/*
 * Turns what is written to a named pipe into a size-capped log. Start prepares the pipe, an
 * eventfd and the log before it launches one thread, which alternates between poll and Drain until
 * the eventfd fires. Stop fires it and joins the thread, and the destructor runs Stop as well.
 */
#include "platform/sim/devices/sim_console.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/board_path.h"

namespace fs = std::filesystem;

SimConsole::SimConsole(const fs::path& root)
    : pipePath_(BoardPathFor(BoardKind::Simulated, root, "/dev/null")),
      log_(root / "sim" / "console.log", kConsoleLogMaxBytes)
{
}

SimConsole::~SimConsole() { Stop(); }

bool SimConsole::Start(std::string& error)
{
    struct stat status {};
    // lstat looks at a symbolic link itself, so a link is removed, not followed. A FIFO from an
    // earlier run stays, and mkfifo's EEXIST then counts as success.
    if (::lstat(pipePath_.c_str(), &status) == 0 && !S_ISFIFO(status.st_mode)) {
        std::error_code ignored;
        fs::remove(pipePath_, ignored);
    }
    if (::mkfifo(pipePath_.c_str(), 0600) != 0 && errno != EEXIST) {
        error = "cannot make " + pipePath_.string() + ": " + std::strerror(errno);
        return false;
    }
    // O_NONBLOCK lets Drain return at EAGAIN once the pipe is empty; a blocking read there would
    // keep the thread from seeing the eventfd.
    pipe_.Reset(::open(pipePath_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    wakeup_.Reset(::eventfd(0, EFD_CLOEXEC));
    if (!pipe_.IsOpen() || !wakeup_.IsOpen()) {
        error = "cannot open the console " + pipePath_.string() + ": " + std::strerror(errno);
        return false;
    }
    if (!log_.Open(error))
        return false;
    reader_ = std::thread([this] { ReadPipe(); });
    ::pthread_setname_np(reader_.native_handle(), "sim-console");
    return true;
}

void SimConsole::Stop()
{
    // Not joinable after a failed Start or an earlier Stop, so a repeated call returns here.
    if (!reader_.joinable())
        return;
    const uint64_t one = 1;
    (void)!::write(wakeup_.Get(), &one, sizeof(one));
    reader_.join();
}

void SimConsole::ReadPipe()
{
    std::array<pollfd, 2> watched{{{pipe_.Get(), POLLIN, 0}, {wakeup_.Get(), POLLIN, 0}}};
    for (;;) {
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Draining before the check lets bytes written ahead of Stop still reach the log.
        Drain();
        if (watched[1].revents)
            return;
    }
}

void SimConsole::Drain()
{
    std::array<char, 4096> chunk;
    for (;;) {
        const ssize_t got = ::read(pipe_.Get(), chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        log_.Append(std::span<const char>(chunk.data(), static_cast<size_t>(got)));
    }
}
