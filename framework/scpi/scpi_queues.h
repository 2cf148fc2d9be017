#pragma once
// The engine's two System V message queues: the command queue that every transport posts
// to and the engine reads, and the web queue, which is created for the web bridge but never
// read. Keys come from ftok of Data/Scpi and Data/Web in the working directory.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <span>

// Bits 0..15 of mtype: transport kind; 16..23: USBTMC tag; 24..31: source flag.
inline constexpr uint32_t kScpiRestrictedSource = 1;
constexpr uint32_t ScpiSourceFlag(long mtype) { return (static_cast<uint32_t>(mtype) >> 24) & 0xFF; }

inline constexpr uint32_t kScpiMaxLineChars = 0x1FFFF;
inline constexpr uint32_t kScpiMaxBlockData = 0x20000;
// '#', the digit count, up to 9 length digits, the data and its CR LF terminator.
inline constexpr uint32_t kScpiMaxBlockBytes = 2 + 9 + kScpiMaxBlockData + 2;

enum class ScpiMessageKind : uint32_t {
    Line = 1,   // one command line, its LF kept
    Setup = 2,  // a set-up block that followed its announcing line
    Block = 3,  // a definite-length block on its own
};

struct ScpiMessageHeader {
    uint32_t requestId;
    ScpiMessageKind kind;
};

struct ScpiQueueMsg {
    long mtype;
    ScpiMessageHeader header;
    uint8_t content[kScpiMaxBlockBytes + 1];  // room for a NUL after the longest message
};

enum class ScpiReceiveResult { Message, Failed, QueueGone };

class ScpiMessageQueues {
public:
    // Creates both queues owner-only, making their folders first, and empties the command
    // queue so that nothing a former process posted runs. Failures are printed and leave
    // the queue closed (-1).
    explicit ScpiMessageQueues(const std::filesystem::path& workDir);

    // Posts one message sized to its content; false after printing why it failed.
    bool Send(long mtype, const ScpiMessageHeader& header, std::span<const uint8_t> content) const;
    // Waits for the next command message; `contentBytes` is its length after the header.
    ScpiReceiveResult Receive(ScpiQueueMsg& message, size_t& contentBytes) const;
    // Removes both queues from the system; later posts fail and the receive reports the
    // queue gone.
    void Remove() const;

private:
    int webQueue_ = -1;  // created for the web bridge; never read here
    int commandQueue_ = -1;
    size_t queueBytes_ = 0;  // the command queue's byte limit; a larger message would wait for ever
};
