// The power-management and auxiliary ports: offered to the rest of the program, which does
// not use them yet.

#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "core/panel/front_panel.h"
#include "core/panel/serial_port.h"

namespace {

constexpr size_t kPowerReadMaxBytes = 20;
constexpr size_t kAuxReadMaxBytes = 200;

// The position is the n of SendPowerCommand, and PowerPoll answers with entry 0, so the order must
// stay. The texts go out exactly as spelled here.
constexpr std::array<std::string_view, 5> kPowerCommands = {
    "PW_ON\n", "PW_OFF <0>\n", "PW_ALLWAYS_ON\n", "PW_ALLWAYS_CLOSED\n", "PW_RESTORE_LAST_STATE\n",
};

// The line the controller sent: from "PW" up to the first newline; empty without "PW".
std::string_view PowerLine(std::string_view received)
{
    const size_t start = received.find("PW");
    if (start == std::string_view::npos)
        return {};
    const std::string_view line = received.substr(start);
    // Without a newline find gives npos and the rest is kept whole. "xPW_ON\nPW" gives "PW_ON".
    return line.substr(0, line.find('\n'));
}

ssize_t WriteText(int fd, std::string_view text) { return ::write(fd, text.data(), text.size()); }

}  // namespace

int FrontPanel::PowerPoll()
{
    if (!powerPort_.IsOpen())
        return -1;
    std::array<char, kPowerReadMaxBytes> received;
    const ssize_t got = ::read(powerPort_.Get(), received.data(), received.size());
    if (got < 0)
        return -1;
    ::tcflush(powerPort_.Get(), TCIOFLUSH);
    // A read of 0 bytes gives an empty line, which matches neither command and ends in -1.
    const std::string_view line = PowerLine(std::string_view(received.data(), static_cast<size_t>(got)));
    if (line == "PW_OFF")
        return 1;
    // Answered after the flush above, since TCIOFLUSH also drops output that has not been sent
    // yet.
    if (line == "PW_ON") {
        // The controller waits for its own line back, twice.
        WriteText(powerPort_.Get(), kPowerCommands[0]);
        WriteText(powerPort_.Get(), kPowerCommands[0]);
    }
    // An answered "PW_ON" also ends here: 1 is kept for the power-off report.
    return -1;
}

int FrontPanel::SendPowerCommand(int n)
{
    if (n < 0 || n >= static_cast<int>(kPowerCommands.size()) || !powerPort_.IsOpen())
        return -1;
    // The result is the byte count, so a whole write of command 0 returns 6.
    return static_cast<int>(WriteText(powerPort_.Get(), kPowerCommands[static_cast<size_t>(n)]));
}

int FrontPanel::AuxRead(std::span<uint8_t> buffer)
{
    if (buffer.empty() || !auxPort_.IsOpen())
        return -1;
    // The count is dropped: 0 tells the caller that a read was tried, not that bytes arrived. At
    // most 200 bytes are placed in the buffer.
    [[maybe_unused]] const ssize_t got =
        ::read(auxPort_.Get(), buffer.data(), std::min(buffer.size(), kAuxReadMaxBytes));
    return 0;
}

int FrontPanel::AuxWrite(std::span<const uint8_t> buffer)
{
    if (buffer.empty() || !auxPort_.IsOpen())
        return -1;
    // As with AuxRead, a failed or short write still returns 0.
    [[maybe_unused]] const ssize_t written = ::write(auxPort_.Get(), buffer.data(), buffer.size());
    return 0;
}

int FrontPanel::SetNonBlocking(int fd) { return SetPortBlocking(fd, false); }

int FrontPanel::SetBlocking(int fd) { return SetPortBlocking(fd, true); }
