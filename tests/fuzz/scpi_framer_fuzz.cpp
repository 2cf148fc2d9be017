// The TCP transport's stream framer: lines, the 0x1FFFF line limit, set-up announcements and
// definite-length block headers, with the bytes arriving in pieces cut anywhere.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "framework/scpi/scpi_block_header.h"
#include "framework/scpi/scpi_stream_framer.h"

namespace {

// Far above the line limit: a message longer than this was never bounded.
constexpr size_t kLargestMessage = 0x20000 + 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte chooses the piece size, so the fuzzer explores every cut.
    const size_t piece = 1 + data[0] % 64;
    const std::span<const uint8_t> stream(data + 1, size - 1);
    ParseScpiBlockHeader(stream);

    ScpiStreamFramer framer;
    size_t delivered = 0;
    const auto sink = [&](ScpiMessageKind, std::span<const uint8_t> message) {
        if (message.empty() || message.size() > kLargestMessage)
            std::abort();
        delivered += message.size();
    };
    for (size_t at = 0; at < stream.size(); at += piece)
        framer.Feed(stream.subspan(at, std::min(piece, stream.size() - at)), sink);
    if (delivered > stream.size())
        std::abort();
    return 0;
}
