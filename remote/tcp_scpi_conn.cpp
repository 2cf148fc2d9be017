/*
 * Runs one client's loop on its own thread: receive, feed the framer, forward each completed
 * message and, for a query, send the reply before looking at the next message. Replies therefore
 * leave in the order of the questions. A failed receive or send takes the connection out of the
 * server's map and ends the loop.
 */
#include "remote/tcp_scpi_conn.h"

#include <pthread.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <thread>

#include "framework/scpi/scpi.h"
#include "remote/scpi_forwarding.h"
#include "remote/tcp_scpi_server.h"

namespace {

// No USBTMC tag and no source flag.
constexpr uint32_t kTcpMessageType = 1;

}  // namespace

TcpScpiConn::TcpScpiConn(TcpScpiServer& server, UniqueFd socket) : server_(server), socket_(std::move(socket)) {}

void TcpScpiConn::Start()
{
    // The lambda's own reference keeps this object alive after Close has dropped the server's,
    // until the loop has returned.
    std::thread([self = shared_from_this()] {
        ::pthread_setname_np(::pthread_self(), "scpi-tcp-conn");
        while (self->ReceiveAndForward()) {
        }
    }).detach();
}

bool TcpScpiConn::ReceiveAndForward()
{
    const ssize_t received = ::recv(socket_.Get(), received_.data(), received_.size(), 0);
    if (received < 0 && errno == EINTR)
        return true;
    if (received <= 0) {
        Close();
        return false;
    }
    framer_.Feed({received_.data(), static_cast<size_t>(received)},
                 [this](ScpiMessageKind kind, std::span<const uint8_t> bytes) { Forward(kind, bytes); });
    return !closed_;
}

void TcpScpiConn::Forward(ScpiMessageKind kind, std::span<const uint8_t> bytes)
{
    // One receive can complete several messages; once a send has failed, the rest of that batch is
    // dropped here instead of being posted.
    if (closed_)
        return;
    scpi& engine = server_.Engine();
    const std::optional<int> query = ForwardScpiMessage(engine, kTcpMessageType, kScpiLockOwnerNetwork, kind, bytes);
    if (!query)
        return;
    SendReply(*query);
    engine.ReleaseReply(*query);
}

void TcpScpiConn::SendReply(int requestId)
{
    scpi& engine = server_.Engine();
    const ScpiWait end = engine.WaitForRequest(requestId, kScpiRequestCapMs);
    if (end == ScpiWait::TimedOut) {
        std::printf("SCPI request %d still running after %lld ms: its reply is dropped\n", requestId,
                    static_cast<long long>(kScpiRequestCapMs));
        std::fflush(stdout);
    }
    if (end != ScpiWait::Reply)
        return;
    const uint32_t length = engine.GetReplyLength(requestId);
    const uint8_t* reply = engine.GetReplyChunk(requestId, 0);
    if (length == 0 || !reply)
        return;
    for (uint32_t sent = 0; sent < length;) {
        // The kernel may take only part: if 600 of 1000 bytes are accepted, the next round starts
        // at offset 600 with 400 left. MSG_NOSIGNAL turns a vanished peer into an error return
        // instead of a SIGPIPE.
        const ssize_t done = ::send(socket_.Get(), reply + sent, length - sent, MSG_NOSIGNAL);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            Close();
            return;
        }
        sent += static_cast<uint32_t>(done);
    }
}

void TcpScpiConn::Close()
{
    // The entry is erased while the descriptor is still open, so accept cannot hand out the same
    // number while it is a key.
    server_.RemoveConnection(socket_.Get());
    closed_ = true;
}
