#pragma once
// The one VXI-11 device, "inst0", behind the RPC procedures that do something: links, writes
// of command text and reads of replies. Every client connection has a link state of its
// own (its half-written line and its pending queries), so clients served side by side never
// get each other's answers; link id 1 names it on every connection. Each procedure answers
// from a result record of its own; the RPC loop runs one procedure at a time.

#include <cstdint>
#include <map>
#include <optional>

#include "framework/scpi/scpi_stream_framer.h"
#include "remote/pending_queries.h"
#include "remote/vxi11.h"

class Clock;
class scpi;

inline constexpr Device_Link kVxi11Link = 1;
// Bytes of an unfinished line that one link collects before it drops them.
inline constexpr uint32_t kVxi11WriteBufferBytes = 0x20000;

namespace vxi11_error {
inline constexpr Device_ErrorCode kNone = 0;
inline constexpr Device_ErrorCode kSyntax = 1;
inline constexpr Device_ErrorCode kInvalidLink = 4;
inline constexpr Device_ErrorCode kIoTimeout = 15;
inline constexpr Device_ErrorCode kInvalidAddress = 21;
}  // namespace vxi11_error

namespace vxi11_flag {
inline constexpr Device_Flags kEnd = 0x08;
}

// device_read's reason: the reply ends here.
inline constexpr long kVxi11ReasonEnd = 4;

class Vxi11Instrument {
public:
    Vxi11Instrument(scpi& engine, Clock& clock) : engine_(engine), clock_(clock) {}
    Vxi11Instrument(const Vxi11Instrument&) = delete;
    Vxi11Instrument& operator=(const Vxi11Instrument&) = delete;

    // `connection` tells the client connections apart (the RPC transport's socket).
    Create_LinkResp* CreateLink(const Create_LinkParms& parms, int connection);
    Device_WriteResp* Write(const Device_WriteParms& parms, int connection);
    Device_ReadResp* Read(const Device_ReadParms& parms, int connection);
    Device_Error* DestroyLink(int connection);
    Device_Error* Abort();

private:
    struct Link {
        explicit Link(scpi& engine) : pending(engine) {}
        ScpiStreamFramer framer;
        uint32_t unterminated = 0;  // bytes since the last line feed
        PendingQueries pending;
    };

    Link& LinkOf(int connection);
    void Feed(Link& link, std::span<const uint8_t> bytes);
    static void StartOver(Link& link);
    void ReleaseSentReply();

    scpi& engine_;
    Clock& clock_;
    uint32_t createCount_ = 0;
    std::map<int, Link> links_;
    Create_LinkResp createResult_{};
    Device_WriteResp writeResult_{};
    Device_ReadResp readResult_{};
    std::optional<int> sentReply_;  // the request whose reply readResult_ points into
    Device_Error destroyResult_{};
    Device_Error abortResult_{};
};
