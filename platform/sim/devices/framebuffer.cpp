/*
 * Backs a simulated framebuffer with two plain files: one holds the pixel memory, the other a
 * single text line with the pan offset and the counts of pans and vsync waits. Create must run
 * first, since it lays down both files and keeps the state file open; Open then opens the memory,
 * and the calls that query, pan, wait or map refuse with EBADF until it has. Pans and vsync waits
 * update the counters and rewrite the state line, which ReadSimFramebufferState parses back from
 * the file.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/sim/devices/sim_framebuffer.h"

namespace fs = std::filesystem;

namespace {

// The state line is padded to a fixed size so that rewriting it in place never leaves the
// tail of a longer earlier line behind.
constexpr size_t kStateRecordBytes = 64;

VariableScreenInfo InitialVariableInfo(const SimFramebufferConfig& config)
{
    VariableScreenInfo info;
    // The virtual height starts at one page, so a caller has to raise it with PutVariableInfo
    // before it can pan to the second.
    info.xres = info.xresVirtual = config.xres;
    info.yres = info.yresVirtual = config.yres;
    info.bitsPerPixel = config.bitsPerPixel;
    const bool trueColor32 = config.bitsPerPixel >= 24;
    // From 24 bits up each colour has its own byte; a 16-bit pixel is laid out 5-6-5, with green
    // from bit 5 and red from bit 11.
    info.redOffset = trueColor32 ? 16 : 11;
    info.greenOffset = trueColor32 ? 8 : 5;
    info.blueOffset = 0;
    return info;
}

}  // namespace

fs::path SimFramebufferPath(const fs::path& root) { return root / "run" / "fb0"; }

fs::path SimFramebufferStatePath(const fs::path& root) { return root / "run" / "fb0.state"; }

std::string FormatSimFramebufferState(const SimFramebufferState& state)
{
    return "yoffset=" + std::to_string(state.yoffset) + " pans=" + std::to_string(state.pans) +
           " vsyncs=" + std::to_string(state.vsyncs);
}

bool ReadSimFramebufferState(const fs::path& root, SimFramebufferState& state, std::string& error)
{
    const fs::path path = SimFramebufferStatePath(root);
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // One zeroed byte more than is read, so sscanf finds a terminator even after a full record.
    char text[kStateRecordBytes + 1] = {};
    const ssize_t length = file.IsOpen() ? ::pread(file.Get(), text, kStateRecordBytes, 0) : -1;
    if (length < 0) {
        error = "cannot read " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    if (std::sscanf(text, "yoffset=%" SCNu32 " pans=%" SCNu32 " vsyncs=%" SCNu32, &state.yoffset, &state.pans,
                    &state.vsyncs) != 3) {
        error = path.string() + ": not a framebuffer state line";
        return false;
    }
    return true;
}

// Two pages, multiplied in 64 bits: a 3200-byte line and 480 rows give 3,072,000 bytes.
uint64_t SimFramebufferBytes(const SimFramebufferConfig& config) { return uint64_t{config.lineLength} * 2 * config.yres; }

SimFramebuffer::SimFramebuffer(fs::path root, const SimFramebufferConfig& config, int vsyncHz, Clock& clock)
    : root_(std::move(root)), config_(config), vsyncHz_(vsyncHz), clock_(clock), variable_(InitialVariableInfo(config))
{
}

bool SimFramebuffer::Create(std::string& error)
{
    const fs::path path = SimFramebufferPath(root_);
    const UniqueFd memory(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    // Shrinking to nothing first makes the memory black, as after power-up.
    if (!memory.IsOpen() || ::ftruncate(memory.Get(), 0) != 0 ||
        ::ftruncate(memory.Get(), static_cast<off_t>(SimFramebufferBytes(config_))) != 0) {
        error = "cannot create " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    const fs::path statePath = SimFramebufferStatePath(root_);
    stateFile_.Reset(::open(statePath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    state_ = {};
    if (!stateFile_.IsOpen() || WriteState() != 0) {
        error = "cannot create " + statePath.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

int SimFramebuffer::Refuse(int error) const
{
    errno = error;
    return -1;
}

int SimFramebuffer::WriteState()
{
    char record[kStateRecordBytes];
    std::memset(record, ' ', sizeof record);
    const std::string line = FormatSimFramebufferState(state_);
    // The last byte is kept for the newline. Three ten-digit counters make a line of 52
    // characters, so it fits in the 63 left.
    std::memcpy(record, line.data(), std::min(line.size(), sizeof record - 1));
    record[sizeof record - 1] = '\n';
    return ::pwrite(stateFile_.Get(), record, sizeof record, 0) == static_cast<ssize_t>(sizeof record) ? 0 : -1;
}

int SimFramebuffer::Open()
{
    memory_.Reset(::open(SimFramebufferPath(root_).c_str(), O_RDWR | O_CLOEXEC));
    return memory_.IsOpen() ? 0 : -1;
}

int SimFramebuffer::GetFixedInfo(FixedScreenInfo& info)
{
    if (!memory_.IsOpen())
        return Refuse(EBADF);
    info.smemLen = static_cast<uint32_t>(SimFramebufferBytes(config_));
    info.lineLength = config_.lineLength;
    info.trueColor = true;
    return 0;
}

int SimFramebuffer::GetVariableInfo(VariableScreenInfo& info)
{
    if (!memory_.IsOpen())
        return Refuse(EBADF);
    info = variable_;
    return 0;
}

int SimFramebuffer::PutVariableInfo(VariableScreenInfo& info)
{
    if (!memory_.IsOpen())
        return Refuse(EBADF);
    // With the default panel this is 960 rows. The memory limits the height even when
    // maxYresVirtual is larger: 1000 rows would be refused.
    const uint64_t memoryRows = SimFramebufferBytes(config_) / config_.lineLength;
    // The panel itself cannot change; only the virtual height (the pages) can.
    if (info.xres != config_.xres || info.yres != config_.yres || info.bitsPerPixel != config_.bitsPerPixel ||
        info.yresVirtual < config_.yres || info.yresVirtual > config_.maxYresVirtual || info.yresVirtual > memoryRows)
        return Refuse(EINVAL);
    variable_.yresVirtual = info.yresVirtual;
    // Hands back the values in force, since fields of the request such as yoffset are not taken
    // over.
    info = variable_;
    return 0;
}

int SimFramebuffer::Pan(uint32_t yoffset)
{
    if (!memory_.IsOpen())
        return Refuse(EBADF);
    // The sum is made in 64 bits so that a huge offset cannot wrap past the check. With 480
    // visible of 960 virtual rows, 480 is the last offset accepted.
    if (uint64_t{yoffset} + variable_.yres > variable_.yresVirtual)
        return Refuse(EINVAL);
    variable_.yoffset = yoffset;
    state_.yoffset = yoffset;
    ++state_.pans;
    return WriteState();
}

int SimFramebuffer::WaitForVsync()
{
    if (!memory_.IsOpen())
        return Refuse(EBADF);
    if (vsyncHz_ > 0) {
        const int64_t now = clock_.NowMs();
        // Ticks lie on a fixed grid from the clock's zero, and the next one is always later than
        // now. At 60 Hz and 100 ms, 6 ticks have passed, so tick 7 is awaited.
        const int64_t nextTick = now * vsyncHz_ / 1000 + 1;
        // Rounded up: tick 7 falls at 116.67 ms and gives 117, a sleep of 17 ms. Rounding down
        // would wake at 116, before the tick, and the next call would wait for the same one again.
        const int64_t nextTickMs = (nextTick * 1000 + vsyncHz_ - 1) / vsyncHz_;
        clock_.SleepFor(nextTickMs - now);
    }
    ++state_.vsyncs;
    return WriteState();
}

std::span<uint8_t> SimFramebuffer::Map(size_t bytes)
{
    // The earlier mapping is given up before the checks, so even a refused call ends it.
    mapping_.Reset();
    if (!memory_.IsOpen()) {
        errno = EBADF;
        return {};
    }
    if (bytes > SimFramebufferBytes(config_)) {
        errno = EINVAL;
        return {};
    }
    return mapping_.Map(memory_.Get(), bytes) ? mapping_.Bytes() : std::span<uint8_t>{};
}
