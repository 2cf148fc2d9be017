// simctl [--root DIR] WORDS...: sends one request to the simulated board's control socket.
// Exit 0 on "ok", 1 on "error: ...", 2 when nothing answers.

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/sim/control/control_protocol.h"
#include "platform/unique_fd.h"
#include "platform/unix_socket.h"

namespace {

// The timeout message in RelayReply spells this out as 30 s; change both together.
constexpr int64_t kReplyTimeoutMs = 30000;
constexpr int kExitOk = 0;
constexpr int kExitError = 1;
constexpr int kExitNoAnswer = 2;

// An unset or empty SCOPE_ROOT falls back to simroot under the current directory.
std::filesystem::path DefaultRoot()
{
    const char* root = std::getenv("SCOPE_ROOT");
    return (root && *root) ? std::filesystem::path(root) : std::filesystem::path("simroot");
}

// A wrong command line shares exit status 2 with a board that does not answer.
int Usage()
{
    std::fputs("usage: simctl [--root DIR] WORDS...\n", stderr);
    return kExitNoAnswer;
}

// The board writes files from its own working directory, not from ours.
std::string AbsolutePath(const char* path)
{
    // With an error code the call reports failure instead of throwing, and the path then goes out
    // as typed.
    std::error_code failure;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failure);
    return failure ? std::string(path) : absolute.string();
}

// Whether word index of the command names a file the board writes: "screen FILE",
// "fpga vcd FILE".
bool NamesFile(char** words, int index)
{
    const std::string_view command = words[0];
    if (command == "screen")
        return index == 1;
    // words[1] is read only at index 2, when that word must exist.
    return command == "fpga" && index == 2 && std::string_view(words[1]) == "vcd";
}

// Prints data lines as they come; returns the exit status from the last line.
int RelayReply(int fd, const std::filesystem::path& socketPath)
{
    // One deadline covers the whole reply, so a steady flow of data lines does not extend it.
    const int64_t deadline = MonotonicMilliseconds() + kReplyTimeoutMs;
    std::string pending;
    char chunk[4096];
    for (;;) {
        const int64_t left = deadline - MonotonicMilliseconds();
        pollfd ready{fd, POLLIN, 0};
        // The test on `left` must come first: a negative timeout would make poll wait forever.
        if (left <= 0 || ::poll(&ready, 1, static_cast<int>(left)) <= 0) {
            std::fprintf(stderr, "simctl: no reply from %s within 30 s\n", socketPath.c_str());
            return kExitNoAnswer;
        }
        const ssize_t got = ::recv(fd, chunk, sizeof(chunk), 0);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the peer closed before a final status line; data lines already printed stay
        // printed.
        if (got <= 0) {
            std::fprintf(stderr, "simctl: %s closed without a reply\n", socketPath.c_str());
            return kExitNoAnswer;
        }
        pending.append(chunk, static_cast<size_t>(got));
        // A chunk may hold several lines or end within one. After "a\nb" the loop prints a and
        // keeps b until its line break arrives. `line` points into `pending`, so it is valid only
        // until the erase in the loop step.
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const std::string_view line(pending.data(), end);
            if (line == kControlReplyOk)
                return kExitOk;
            if (line.starts_with(kControlReplyErrorPrefix)) {
                std::fprintf(stderr, "simctl: %.*s\n", static_cast<int>(line.size()), line.data());
                return kExitError;
            }
            // The view is not NUL-terminated, so its length is passed explicitly.
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::filesystem::path root = DefaultRoot();
    int first = 1;
    // --root counts only as the first argument; anywhere later it is sent as a word of the
    // request.
    if (first < argc && std::string_view(argv[first]) == "--root") {
        if (first + 1 >= argc)
            return Usage();
        root = argv[first + 1];
        first += 2;
    }
    if (first >= argc)
        return Usage();

    std::string request;
    // Words are joined by single spaces, so a quoted argument containing spaces looks like several
    // words to the board. The line break ends the request.
    for (int i = first; i < argc; ++i) {
        if (i > first)
            request += ' ';
        // Indexes are relative to the command word, so an earlier --root does not shift them.
        request += NamesFile(argv + first, i - first) ? AbsolutePath(argv[i]) : argv[i];
    }
    request += '\n';

    const std::filesystem::path socketPath = ControlSocketPath(root);
    UniqueFd connection = ConnectUnixStream(socketPath);
    if (!connection.IsOpen()) {
        std::fprintf(stderr, "simctl: nothing answers on %s\n", socketPath.c_str());
        return kExitNoAnswer;
    }
    if (!SendAll(connection.Get(), request)) {
        std::fprintf(stderr, "simctl: cannot send to %s\n", socketPath.c_str());
        return kExitNoAnswer;
    }
    return RelayReply(connection.Get(), socketPath);
}
