#pragma once
// One TCP client: its bytes are framed into lines and blocks and posted to the SCPI engine
// one message at a time; a line holding '?' is a query, whose reply is sent back before the
// client's next line is posted.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "framework/scpi/scpi_stream_framer.h"
#include "platform/unique_fd.h"

class TcpScpiServer;

class TcpScpiConn : public std::enable_shared_from_this<TcpScpiConn> {
public:
    TcpScpiConn(TcpScpiServer& server, UniqueFd socket);
    TcpScpiConn(const TcpScpiConn&) = delete;
    TcpScpiConn& operator=(const TcpScpiConn&) = delete;

    // Starts the connection's detached thread, which keeps the connection alive until it ends.
    void Start();
    // One receive of at most 1024 bytes, and every message it completes forwarded; false
    // once the peer has gone.
    bool ReceiveAndForward();
    // Waits at most 1 s for the reply to a query and sends all of it.
    void SendReply(int requestId);

private:
    void Forward(ScpiMessageKind kind, std::span<const uint8_t> bytes);
    void Close();

    TcpScpiServer& server_;
    UniqueFd socket_;
    // Used only by the connection's own thread.
    bool closed_ = false;
    ScpiStreamFramer framer_;
    std::array<uint8_t, 1024> received_{};
};
