/*
 * Turns VXI-11 writes into SCPI requests and reads into their replies, with the link state looked
 * up by connection. Written bytes run through the link's framer, each message it yields is
 * forwarded to the engine, and an id that comes back joins the link's pending queries. A read
 * takes the oldest id, waits for it and points its result straight at the engine's reply, which
 * stays held until the next read on any connection.
 */
#include "remote/vxi11_instrument.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "framework/scpi/scpi.h"
#include "platform/clock.h"
#include "remote/scpi_forwarding.h"

namespace {

constexpr std::string_view kDeviceName = "inst0";
constexpr unsigned short kAbortPort = 633;
constexpr unsigned long kMaxRecvSize = 1024;
// Returned with a refused create_link; as it differs from kVxi11Link, a write or read that uses it
// gets the invalid-link error.
constexpr Device_Link kNoLink = 0x1F1F1F1F;
// No source flag, no USB tag.
constexpr uint32_t kVxi11MessageType = 1;
constexpr uint8_t kLineFeed = '\n';

void Say(const char* text)
{
    std::puts(text);
    std::fflush(stdout);
}

}  // namespace

Vxi11Instrument::Link& Vxi11Instrument::LinkOf(int connection)
{
    // Makes the link on a connection's first use and finds it again later. Map nodes don't move,
    // so the reference stays good while other links are added.
    return links_.try_emplace(connection, engine_).first->second;
}

void Vxi11Instrument::StartOver(Link& link)
{
    link.framer = ScpiStreamFramer{};
    link.unterminated = 0;
    link.pending.AbandonAll();
}

Create_LinkResp* Vxi11Instrument::CreateLink(const Create_LinkParms& parms, int connection)
{
    const char* device = parms.device ? parms.device : "";
    std::printf("create_link_1_svc  %u   :  %s ... \n", createCount_++, device);
    std::fflush(stdout);
    // Done before the name is checked, so a refused create_link clears the state too. The system
    // may give a new client the socket number of one that left, whose old queries must not be
    // answered here.
    StartOver(LinkOf(connection));
    if (device == kDeviceName)
        createResult_ = {vxi11_error::kNone, kVxi11Link, kAbortPort, kMaxRecvSize};
    else
        createResult_ = {vxi11_error::kInvalidAddress, kNoLink, 0, 0};
    return &createResult_;
}

Device_WriteResp* Vxi11Instrument::Write(const Device_WriteParms& parms, int connection)
{
    const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(parms.data.data_val), parms.data.data_len);
    if (parms.lid != kVxi11Link) {
        writeResult_ = {vxi11_error::kInvalidLink, 0};
        return &writeResult_;
    }
    Link& link = LinkOf(connection);
    // The whole block counts, even if it holds line feeds: 131,000 bytes waiting and 100 more
    // exceed 131,072, so both are dropped along with the link's pending queries.
    if (link.unterminated + data.size() > kVxi11WriteBufferBytes) {
        StartOver(link);
        writeResult_ = {vxi11_error::kSyntax, data.size()};
        return &writeResult_;
    }
    Feed(link, data);
    // The end flag closes the line, but a line feed is added only where the data lacks one. An
    // empty block with the flag still ends a line begun by an earlier write.
    if ((parms.flags & vxi11_flag::kEnd) != 0 && (data.empty() || data.back() != kLineFeed))
        Feed(link, {&kLineFeed, 1});
    writeResult_ = {vxi11_error::kNone, data.size()};
    return &writeResult_;
}

void Vxi11Instrument::Feed(Link& link, std::span<const uint8_t> bytes)
{
    // The distance from the back is the number of bytes after the last line feed: 2 for "A\nBC".
    // Without a line feed the block adds to the earlier count.
    const auto lastLineFeed = std::ranges::find(bytes.rbegin(), bytes.rend(), kLineFeed);
    link.unterminated = lastLineFeed == bytes.rend()
                            ? link.unterminated + static_cast<uint32_t>(bytes.size())
                            : static_cast<uint32_t>(lastLineFeed - bytes.rbegin());
    link.framer.Feed(bytes, [this, &link](ScpiMessageKind kind, std::span<const uint8_t> message) {
        if (const std::optional<int> query =
                ForwardScpiMessage(engine_, kVxi11MessageType, kScpiLockOwnerNetwork, kind, message))
            link.pending.Add(*query);
    });
}

Device_ReadResp* Vxi11Instrument::Read(const Device_ReadParms& parms, int connection)
{
    // Comes first, even before the link id is checked: the RPC library has encoded the previous
    // reply by now, and only one is held at a time.
    ReleaseSentReply();
    readResult_ = {vxi11_error::kNone, kVxi11ReasonEnd, {0, nullptr}};
    if (parms.lid != kVxi11Link) {
        readResult_.error = vxi11_error::kInvalidLink;
        readResult_.reason = 0;
        return &readResult_;
    }
    // The RPC loop serves nobody else meanwhile: a client's time-out is held to the engine's cap.
    const int64_t timeoutMs = static_cast<int64_t>(std::min<unsigned long>(parms.io_timeout, kScpiRequestCapMs));
    // Once taken, the request is this call's to settle: each path below either releases it or
    // keeps its id in sentReply_.
    const std::optional<int> query = LinkOf(connection).pending.TakeOldest();
    if (!query) {
        // Sleeps the time-out although nothing can arrive, so a client that retries in a loop is
        // not answered at once each time.
        clock_.SleepFor(timeoutMs);
        Say("Timeout .... ");
        readResult_.error = vxi11_error::kIoTimeout;
        return &readResult_;
    }
    const ScpiWait end = engine_.WaitForRequest(*query, timeoutMs);
    if (end == ScpiWait::TimedOut) {
        Say("Timeout .... ");
        readResult_.error = vxi11_error::kIoTimeout;
    } else if (end == ScpiWait::NoReply || engine_.GetReplyLength(*query) == 0) {
        // The result keeps no error, the end reason and zero bytes, so the client sees a finished,
        // empty answer.
        Say("Response Error! ");
    } else {
        // The library encodes the reply where the engine keeps it, after this returns, and only
        // reads it; it is released at the next read.
        const auto* reply = reinterpret_cast<const char*>(engine_.GetReplyChunk(*query, 0));
        readResult_.data.data_len = engine_.GetReplyLength(*query);
        readResult_.data.data_val = const_cast<char*>(reply);
        // Returning here skips the release below, which would give up the bytes before they are
        // encoded.
        sentReply_ = *query;
        return &readResult_;
    }
    engine_.ReleaseReply(*query);
    return &readResult_;
}

void Vxi11Instrument::ReleaseSentReply()
{
    // The exchange empties sentReply_ as it hands over the id, so the same reply is not released
    // twice.
    if (sentReply_)
        engine_.ReleaseReply(*std::exchange(sentReply_, std::nullopt));
}

Device_Error* Vxi11Instrument::DestroyLink(int connection)
{
    Say("link disconnect");
    // The map entry stays, back in its starting state, and serves again if the connection goes on.
    StartOver(LinkOf(connection));
    destroyResult_ = {vxi11_error::kNone};
    return &destroyResult_;
}

Device_Error* Vxi11Instrument::Abort()
{
    Say("device_abort_1_svc : ... ");
    abortResult_ = {vxi11_error::kNone};
    return &abortResult_;
}
