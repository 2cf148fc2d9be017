/*
 * Serves the USB port as a three-state loop on one thread. Begin loads the modules and opens the
 * device; each Step then reads a message, answers a request or reopens. A data message is gathered
 * in message_, trimmed and fed to the framer, and the ids of its queries queue in pending_. A
 * request for input leaves its header in message_ and moves to Answer, which takes the oldest id,
 * waits for the reply and writes it behind that same header. Read errors, write errors and
 * malformed headers lead to Reopen, which discards the half-built line and the pending queries.
 */
#include "remote/usbtmc_transport.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/panel/front_panel.h"
#include "core/util/never_destroyed.h"
#include "framework/scpi/scpi.h"
#include "platform/clock.h"
#include "platform/le_bytes.h"
#include "platform/usbtmc_device.h"
#include "remote/scpi_forwarding.h"
#include "remote/usb_device_state.h"
#include "remote/usbtmc_bulk_header.h"
#include "remote/usbtmc_modules.h"

namespace bulk = usbtmc_bulk;

namespace {

// The tag sits in bits 16 to 23, above a constant 1: tag 5 gives 0x00050001.
constexpr uint32_t MessageType(uint8_t tag) { return (uint32_t{tag} << 16) | 1; }

// Only the first two bytes count as data; the two zeros fill the message up to 16 bytes, a
// multiple of four.
constexpr std::array<uint8_t, 4> kEmptyAnswerData = {'\r', '\n', 0, 0};

void PrintWithError(const char* text)
{
    // Saved first, since printf may change errno.
    const int error = errno;
    std::printf("%s%s\n", text, std::strerror(error));
    std::fflush(stdout);
}

}  // namespace

UsbtmcTransport::UsbtmcTransport(const UsbtmcParts& parts) : parts_(parts), pending_(parts.engine) {}

void UsbtmcTransport::Begin()
{
    RemoveUsbtmcModules(parts_.runner);
    LoadUsbtmcModules(parts_.runner, parts_.snFile);
    parts_.clock.SleepFor(kUsbtmcModuleSettleMs);
    if (!OpenDevice()) {
        state_ = State::Reopen;
        PrintWithError("usbtmc fd open failed\n");
    }
}

void UsbtmcTransport::Step()
{
    switch (state_) {
    case State::Read:
        UsbtmcReadRequest();
        break;
    case State::Answer:
        Answer();
        break;
    case State::Reopen:
        Reopen();
        break;
    }
}

bool UsbtmcTransport::OpenDevice()
{
    const bool opened = parts_.device.Open();
    parts_.deviceState = opened ? usb_device_state::kOpened : usb_device_state::kOpenFailed;
    return opened;
}

bool UsbtmcTransport::StorePacket(std::span<const uint8_t> packet)
{
    // A packet is stored whole or not at all, so stored_ never exceeds kUsbtmcMessageBytes and the
    // array's extra byte stays free.
    if (stored_ + packet.size() > kUsbtmcMessageBytes)
        return false;
    std::ranges::copy(packet, message_.begin() + stored_);
    stored_ += static_cast<uint32_t>(packet.size());
    return true;
}

void UsbtmcTransport::UsbtmcReadRequest()
{
    stored_ = 0;
    if (!parts_.device.IsOpen()) {
        state_ = State::Reopen;
        return;
    }
    ssize_t got = parts_.device.Read(packet_);
    if (got <= 0) {
        state_ = State::Reopen;
        return;
    }
    parts_.deviceState = usb_device_state::kReading;
    StorePacket({packet_.data(), static_cast<size_t>(got)});
    const uint8_t msgId = message_[bulk::kMsgId];
    if (msgId == bulk::kRequestDevDepMsgIn) {
        state_ = State::Answer;
        return;
    }
    if (msgId != bulk::kDevDepMsgOut || stored_ < bulk::kHeaderBytes) {
        state_ = State::Reopen;
        return;
    }
    // A transfer size of 5 gives 20: 12 header bytes, 5 of data and 3 of alignment.
    const uint64_t complete = bulk::MessageBytes(LoadLe<uint32_t>(message_, bulk::kTransferSize));
    // Pieces past the buffer are read and dropped: the message is cut, the stream stays whole.
    for (uint64_t read = static_cast<uint64_t>(got); read < complete; read += static_cast<uint64_t>(got)) {
        got = parts_.device.Read(packet_);
        if (got <= 0) {
            state_ = State::Reopen;
            return;
        }
        (void)StorePacket({packet_.data(), static_cast<size_t>(got)});
    }
    PostMessage();
}

void UsbtmcTransport::PostMessage()
{
    const uint32_t transferSize = LoadLe<uint32_t>(message_, bulk::kTransferSize);
    // The data ends where the host said, before the alignment bytes, or where the buffer did.
    size_t dataBytes = std::min<size_t>(transferSize, stored_ - bulk::kHeaderBytes);
    uint8_t* const data = message_.data() + bulk::kHeaderBytes;
    // Block data may hold zero bytes, so only text is cut at its first zero. A block can continue
    // from an earlier message, hence the question to the framer as well as the look at '#'.
    const bool block = framer_.CollectingBlock() || (dataBytes > 0 && data[0] == '#');
    if (!block)
        dataBytes = static_cast<size_t>(std::find(data, data + dataBytes, uint8_t{0}) - data);
    // The added line feed cannot overrun: at most 65536 - 12 = 65524 data bytes are stored, and
    // index 65524 of data is the last byte of message_.
    if (message_[bulk::kAttributes] == bulk::kEndOfMessage && (dataBytes == 0 || data[dataBytes - 1] != '\n'))
        data[dataBytes++] = '\n';
    const uint32_t mtype = MessageType(message_[bulk::kTag]);
    framer_.Feed({data, dataBytes}, [this, mtype](ScpiMessageKind kind, std::span<const uint8_t> bytes) {
        if (const std::optional<int> query = ForwardScpiMessage(parts_.engine, mtype, kScpiLockOwnerUsb, kind, bytes))
            pending_.Add(*query);
    });
}

void UsbtmcTransport::Answer()
{
    if (stored_ < bulk::kHeaderBytes) {
        state_ = State::Reopen;
        return;
    }
    // Set before the answer goes out, so that a failed write below can overwrite it with Reopen.
    state_ = State::Read;
    const std::optional<int> query = pending_.TakeOldest();
    if (!query) {
        // Nothing was asked: the host gets its empty line when a reply would have been late.
        parts_.clock.SleepFor(kUsbtmcAnswerWaitMs);
        UsbtmcSendEmptyAnswer();
        return;
    }
    scpi& engine = parts_.engine;
    const bool replied = engine.WaitForRequest(*query, kUsbtmcAnswerWaitMs) == ScpiWait::Reply;
    const uint32_t length = replied ? engine.GetReplyLength(*query) : 0;
    // A timeout and an empty reply are treated alike: the query is used up and the host gets the
    // empty line. A reply that comes later is not delivered.
    if (length == 0) {
        engine.ReleaseReply(*query);
        UsbtmcSendEmptyAnswer();
        return;
    }
    // The request's own header, turned into the answer's: MsgID, tags and TermChar stay.
    const std::span<uint8_t> header(message_.data(), bulk::kHeaderBytes);
    header[bulk::kAttributes] = bulk::kEndOfMessage;
    StoreLe<uint32_t>(header, bulk::kTransferSize, length);
    if (!WriteAll(header)) {
        engine.ReleaseReply(*query);
        ReloadDriver();
        return;
    }
    // A reply of whole 512-byte pieces ends with a zero-length write, which ends the transfer.
    for (int64_t remaining = length, chunk = 0; remaining >= 0; remaining -= kScpiReplyChunkBytes, ++chunk) {
        // A length of 700 goes out as 512 and 188; 1024 goes out as 512, 512 and 0, since
        // remaining reaches exactly 0 and the loop runs once more.
        const auto piece = static_cast<size_t>(std::min<int64_t>(remaining, kScpiReplyChunkBytes));
        const uint8_t* bytes = piece > 0 ? engine.GetReplyChunk(*query, static_cast<uint32_t>(chunk)) : nullptr;
        if (!WriteAll({bytes, piece})) {
            state_ = State::Reopen;
            break;
        }
    }
    engine.ReleaseReply(*query);
}

bool UsbtmcTransport::WriteAll(std::span<const uint8_t> bytes)
{
    // A short write counts as a failure; a zero-length write succeeds when the device returns 0.
    return parts_.device.Write(bytes) == static_cast<ssize_t>(bytes.size());
}

void UsbtmcTransport::UsbtmcSendEmptyAnswer()
{
    std::array<uint8_t, bulk::kHeaderBytes + kEmptyAnswerData.size()> answer{};
    std::copy_n(message_.begin(), bulk::kHeaderBytes, answer.begin());
    answer[bulk::kAttributes] = bulk::kEndOfMessage;
    StoreLe<uint32_t>(answer, bulk::kTransferSize, 2);
    std::ranges::copy(kEmptyAnswerData, answer.begin() + bulk::kHeaderBytes);
    if (!WriteAll(answer))
        state_ = State::Reopen;
}

void UsbtmcTransport::Reopen()
{
    if (parts_.device.IsOpen())
        (void)parts_.device.Close();
    (void)OpenDevice();
    parts_.clock.SleepFor(kUsbtmcReopenSettleMs);
    // The result of the open is not checked here: with the device still closed, the next read turn
    // comes straight back, which makes about one attempt per settle time.
    state_ = State::Read;
    // A lock held by another owner, such as a network client, is left alone.
    if (parts_.panel.IsPanelLocked() && parts_.engine.GetLockOwner() == kScpiLockOwnerUsb) {
        parts_.panel.UnlockAllKeys();
        parts_.engine.SetLockOwner(kScpiLockOwnerNone);
    }
    // Whoever comes next starts afresh: no half line, no answer meant for the former host.
    pending_.AbandonAll();
    framer_ = ScpiStreamFramer{};
}

void UsbtmcTransport::ReloadDriver()
{
    // Set first, so that the early return also leads to a reopen. The device is closed before the
    // modules go, because the kernel refuses to unload a module in use.
    state_ = State::Reopen;
    if (parts_.device.IsOpen() && parts_.device.Close() != 0) {
        PrintWithError("ReloadDriver close failed!\n");
        return;
    }
    RemoveUsbtmcModules(parts_.runner);
    LoadUsbtmcModules(parts_.runner, parts_.snFile);
    parts_.clock.SleepFor(kUsbtmcModuleSettleMs);
}

void UsbtmcRun(const UsbtmcParts& parts)
{
    // Its thread serves the port until the process ends, so it is never destroyed.
    static NeverDestroyed<UsbtmcTransport> transport(parts);
    std::thread([] {
        ::pthread_setname_np(::pthread_self(), "scpi-usbtmc");
        transport->Begin();
        for (;;)
            transport->Step();
    }).detach();
}
