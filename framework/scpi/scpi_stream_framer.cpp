/*
 * Cuts a byte stream into messages with a state machine that keeps its place between calls, so a
 * message may arrive in several pieces. Feed passes the remaining bytes to the step for the
 * current state, which returns how many it used. The line or block in progress collects in
 * pending_. A set-up announcement is held back until the next message starts: a block turns it
 * into a Setup message, anything else sends it on as a plain line first.
 */
#include "framework/scpi/scpi_stream_framer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

namespace {

// Compared byte for byte, so case and the CR count: "CONFIG" with a bare LF is an ordinary line.
constexpr std::array<std::string_view, 3> kAnnouncements = {"SYST:SET\r\n", "SYSTem:SETup\r\n", "CONFIG\r\n"};

bool IsAnnouncement(std::span<const uint8_t> line)
{
    const std::string_view text(reinterpret_cast<const char*>(line.data()), line.size());
    return std::ranges::find(kAnnouncements, text) != kAnnouncements.end();
}

void Refuse(const char* what)
{
    std::printf("SCPI input refused: %s; dropped up to the next line feed\n", what);
    std::fflush(stdout);
}

}  // namespace

void ScpiStreamFramer::Feed(std::span<const uint8_t> bytes, const Sink& sink)
{
    // A step may use no bytes, but then it has changed the state, so the loop still moves on.
    while (!bytes.empty()) {
        size_t used = 0;
        switch (state_) {
        case State::LineStart:
            used = FeedLineStart(bytes, sink);
            break;
        case State::Line:
            used = FeedLine(bytes, sink);
            break;
        case State::BlockHeader:
            used = FeedBlockHeader(bytes, sink);
            break;
        case State::BlockData:
            used = FeedBlockData(bytes, sink);
            break;
        case State::Dropping:
            used = FeedDropping(bytes);
            break;
        }
        bytes = bytes.subspan(used);
    }
}

size_t ScpiStreamFramer::FeedLineStart(std::span<const uint8_t> bytes, const Sink& sink)
{
    pending_.clear();
    // The '#' is only looked at here; the header step collects it. A held announcement stays held,
    // as this block may belong to it.
    if (bytes[0] == '#') {
        state_ = State::BlockHeader;
        return 0;
    }
    // Sent before the new line is collected, which keeps the messages in stream order.
    ReleaseAnnouncement(sink);
    state_ = State::Line;
    return 0;
}

size_t ScpiStreamFramer::FeedLine(std::span<const uint8_t> bytes, const Sink& sink)
{
    const auto lineFeed = std::ranges::find(bytes, uint8_t{'\n'});
    const size_t taken = static_cast<size_t>(lineFeed - bytes.begin()) + (lineFeed != bytes.end() ? 1 : 0);
    // Checked before the bytes are added, so pending_ stays within the limit. Returning 0 lets the
    // dropping step search these same bytes for the line feed.
    if (pending_.size() + taken > kScpiMaxLineChars) {
        Refuse("line longer than 131071 bytes");
        state_ = State::Dropping;
        return 0;
    }
    pending_.insert(pending_.end(), bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(taken));
    if (lineFeed == bytes.end())
        return taken;
    state_ = State::LineStart;
    if (IsAnnouncement(pending_))
        announcement_ = pending_;
    else
        sink(ScpiMessageKind::Line, pending_);
    return taken;
}

size_t ScpiStreamFramer::FeedBlockHeader(std::span<const uint8_t> bytes, const Sink& sink)
{
    // One byte at a time, because only the parsed digits tell where the header ends and the data
    // begins.
    pending_.push_back(bytes[0]);
    header_ = ParseScpiBlockHeader(pending_);
    if (header_.status == ScpiBlockHeaderStatus::Bad) {
        ReleaseAnnouncement(sink);
        Refuse(header_.problem);
        // When the bad byte is itself the line feed, dropping would swallow the whole next line.
        state_ = bytes[0] == '\n' ? State::LineStart : State::Dropping;
    } else if (header_.status == ScpiBlockHeaderStatus::Complete) {
        state_ = State::BlockData;
    }
    return 1;
}

size_t ScpiStreamFramer::FeedBlockData(std::span<const uint8_t> bytes, const Sink& sink)
{
    // For "#15hello" the 3 header bytes are already pending, so 3 + 5 - 3 = 5 are wanted. If only
    // "he" arrives, the next call wants 3.
    const size_t wanted = header_.headerBytes + header_.dataBytes - pending_.size();
    size_t taken = std::min(wanted, bytes.size());
    pending_.insert(pending_.end(), bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(taken));
    if (taken < wanted)
        return taken;
    // The terminator travels with the block when it came along; it is not waited for.
    const std::span<const uint8_t> after = bytes.subspan(taken);
    const size_t terminator = after.size() >= 1 && after[0] == '\n'                   ? 1
                              : after.size() >= 2 && after[0] == '\r' && after[1] == '\n' ? 2
                                                                                          : 0;
    pending_.insert(pending_.end(), after.begin(), after.begin() + static_cast<ptrdiff_t>(terminator));
    taken += terminator;
    if (announcement_.empty()) {
        sink(ScpiMessageKind::Block, pending_);
    } else {
        // The announcement's text is not sent; the Setup kind stands for it.
        announcement_.clear();
        sink(ScpiMessageKind::Setup, pending_);
    }
    state_ = State::LineStart;
    return taken;
}

size_t ScpiStreamFramer::FeedDropping(std::span<const uint8_t> bytes)
{
    const auto lineFeed = std::ranges::find(bytes, uint8_t{'\n'});
    if (lineFeed == bytes.end())
        return bytes.size();
    state_ = State::LineStart;
    return static_cast<size_t>(lineFeed - bytes.begin()) + 1;
}

void ScpiStreamFramer::ReleaseAnnouncement(const Sink& sink)
{
    if (announcement_.empty())
        return;
    sink(ScpiMessageKind::Line, announcement_);
    announcement_.clear();
}
