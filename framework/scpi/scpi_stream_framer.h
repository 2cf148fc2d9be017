#pragma once
// Turns a byte stream from one client into the engine's messages: every LF-ended line on
// its own (terminator kept), definite-length blocks that start at a line boundary, and a
// set-up announcement ("SYST:SET", "SYSTem:SETup" or "CONFIG" with CR LF) joined to the
// block that follows it. Shared by the stream transports; one framer per client.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "framework/scpi/scpi_block_header.h"
#include "framework/scpi/scpi_queues.h"

class ScpiStreamFramer {
public:
    using Sink = std::function<void(ScpiMessageKind kind, std::span<const uint8_t> bytes)>;

    // Hands every message completed by `bytes` to `sink`, in stream order. What is left
    // waits for the next call.
    void Feed(std::span<const uint8_t> bytes, const Sink& sink);
    // True in the middle of a block, whose bytes are data whatever they hold.
    bool CollectingBlock() const { return state_ == State::BlockHeader || state_ == State::BlockData; }

private:
    enum class State {
        LineStart,    // nothing pending
        Line,         // collecting a line
        BlockHeader,  // collecting the header of a block
        BlockData,    // collecting the data of a block
        Dropping,     // refusing everything up to the next LF
    };

    size_t FeedLineStart(std::span<const uint8_t> bytes, const Sink& sink);
    size_t FeedLine(std::span<const uint8_t> bytes, const Sink& sink);
    size_t FeedBlockHeader(std::span<const uint8_t> bytes, const Sink& sink);
    size_t FeedBlockData(std::span<const uint8_t> bytes, const Sink& sink);
    size_t FeedDropping(std::span<const uint8_t> bytes);
    // A held announcement that no block follows goes on as an ordinary line.
    void ReleaseAnnouncement(const Sink& sink);

    State state_ = State::LineStart;
    std::vector<uint8_t> pending_;       // the line or block being collected
    std::vector<uint8_t> announcement_;  // a set-up announcement waiting for its block
    ScpiBlockHeader header_;             // of the block being collected
};
