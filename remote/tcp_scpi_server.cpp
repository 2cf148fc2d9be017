/*
 * Listens on one port and turns each accepted client into a connection object with its own thread.
 * After the first open attempt the detached accept thread alone uses the listener, reopening it
 * while it is closed and backing off when accept fails. The connection map, keyed by descriptor,
 * is shared by the accept thread and the connection threads under a mutex; a connection removes
 * its own entry when it ends.
 */
#include "remote/tcp_scpi_server.h"

#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "core/util/never_destroyed.h"
#include "platform/clock.h"
#include "remote/tcp_scpi_conn.h"

namespace {

// The kernel's own ceiling: a burst of clients waits in the queue instead of retrying a
// dropped handshake a second later.
constexpr int kListenBacklog = SOMAXCONN;
constexpr int64_t kListenRetryMs = 1000;

}  // namespace

TcpScpiServer::TcpScpiServer(scpi& engine, Clock& clock, uint16_t port)
    : engine_(engine), clock_(clock), port_(port), acceptBackoff_(clock, "SCPI TCP port " + std::to_string(port))
{
}

void TcpScpiServer::StartServe()
{
    (void)OpenListener();
    // The first open attempt has already run on the caller's thread, before this one exists, so
    // listener_ and failureReported_ need no lock.
    std::thread([this] {
        ::pthread_setname_np(::pthread_self(), "scpi-tcp-accept");
        AcceptLoop();
    }).detach();
}

int TcpScpiServer::OpenListener()
{
    listener_.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener_.IsOpen()) {
        ReportListenerFailure("socket");
        return -1;
    }
    // Another instance on the same port would share it silently; the simulated board gives
    // every instance a port of its own.
    const int on = 1;
    if (::setsockopt(listener_.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0 ||
        ::setsockopt(listener_.Get(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof(on)) != 0) {
        // Each failure is reported before the socket is reset, because closing it could overwrite
        // the errno that the message prints.
        ReportListenerFailure("setsockopt");
        listener_.Reset();
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port_);
    if (::bind(listener_.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ReportListenerFailure("bind");
        listener_.Reset();
        return -1;
    }
    if (::listen(listener_.Get(), kListenBacklog) != 0) {
        ReportListenerFailure("listen");
        listener_.Reset();
        return -1;
    }
    return 0;
}

void TcpScpiServer::ReportListenerFailure(const char* step)
{
    // The flag is not cleared by a later success, so the retries print one line in all, naming the
    // step that failed first.
    if (failureReported_)
        return;
    failureReported_ = true;
    std::printf("SCPI TCP port %u: %s failed: %s; trying again every second\n", port_, step, std::strerror(errno));
    std::fflush(stdout);
}

void TcpScpiServer::AcceptLoop()
{
    for (;;) {
        if (!listener_.IsOpen()) {
            clock_.SleepFor(kListenRetryMs);
            (void)OpenListener();
            continue;
        }
        sockaddr_in peer{};
        socklen_t peerLength = sizeof(peer);
        const int socket = ::accept4(listener_.Get(), reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
        if (socket < 0) {
            acceptBackoff_.Failed(errno);
            continue;
        }
        acceptBackoff_.Succeeded();
        std::shared_ptr<TcpScpiConn> connection = std::make_shared<TcpScpiConn>(*this, UniqueFd(socket));
        {
            // The entry must exist before Start: a client that hangs up at once would otherwise
            // erase nothing, and the entry added afterwards would keep its dead connection and
            // descriptor for good.
            const std::lock_guard lock(connectionsMutex_);
            connections_[socket] = connection;
        }
        connection->Start();
    }
}

void TcpScpiServer::RemoveConnection(int socket)
{
    const std::lock_guard lock(connectionsMutex_);
    connections_.erase(socket);
}

void StartTcpScpiServer(scpi& engine, Clock& clock, uint16_t port)
{
    // Its threads serve clients until the process ends, so it is never destroyed.
    static NeverDestroyed<TcpScpiServer> server(engine, clock, port);
    server->StartServe();
}
