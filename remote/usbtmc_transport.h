#pragma once
// SCPI over the USB device port: one thread reads USBTMC bulk-OUT messages, posts their text
// to the engine through its own framer and answers each REQUEST_DEV_DEP_MSG_IN with the reply
// to the oldest query still pending. Every failure leads through a reopen of the device,
// which also hands a panel that a USB host locked back to the user.

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <span>

#include "framework/scpi/scpi_stream_framer.h"
#include "remote/pending_queries.h"

class Clock;
class CommandRunner;
class FrontPanel;
class UsbtmcDevice;
class scpi;

inline constexpr size_t kUsbtmcMessageBytes = 65536;
inline constexpr int64_t kUsbtmcAnswerWaitMs = 1000;
inline constexpr int64_t kUsbtmcModuleSettleMs = 1000;
inline constexpr int64_t kUsbtmcReopenSettleMs = 100;

struct UsbtmcParts {
    scpi& engine;
    UsbtmcDevice& device;
    CommandRunner& runner;  // the module commands
    Clock& clock;
    FrontPanel& panel;
    std::atomic<uint32_t>& deviceState;  // UsbDeviceState, read by the 3 s job
    std::filesystem::path snFile;
};

class UsbtmcTransport {
public:
    enum class State : uint32_t { Answer = 0, Read = 1, Reopen = 2 };

    explicit UsbtmcTransport(const UsbtmcParts& parts);
    UsbtmcTransport(const UsbtmcTransport&) = delete;
    UsbtmcTransport& operator=(const UsbtmcTransport&) = delete;

    // The thread's start: the modules reloaded, a second to settle, the device opened.
    void Begin();
    // One turn of the loop in the current state.
    void Step();
    State CurrentState() const { return state_; }

    // Reads one bulk-OUT message and acts on it.
    void UsbtmcReadRequest();
    // Answers the REQUEST_DEV_DEP_MSG_IN just read.
    void Answer();
    // An answer holding the line "\r\n".
    void UsbtmcSendEmptyAnswer();
    void Reopen();
    // The answer header could not be written: the modules are loaded afresh.
    void ReloadDriver();

private:
    bool OpenDevice();
    bool StorePacket(std::span<const uint8_t> packet);
    void PostMessage();
    bool WriteAll(std::span<const uint8_t> bytes);

    const UsbtmcParts parts_;
    // Used by the transport's thread only.
    State state_ = State::Read;
    // One message, header included, and room for the line feed that an EOM adds.
    std::array<uint8_t, kUsbtmcMessageBytes + 1> message_{};
    uint32_t stored_ = 0;
    std::array<uint8_t, 512> packet_{};
    ScpiStreamFramer framer_;
    PendingQueries pending_;
};

// Starts the transport's one detached thread; called once, from the SCPI engine's thread.
void UsbtmcRun(const UsbtmcParts& parts);
