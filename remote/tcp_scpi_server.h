#pragma once
// Raw SCPI over TCP: any number of clients at once, each served by a thread of its own. The
// transport keeps no SCPI state: matching, execution and replies are the engine's.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/accept_backoff.h"
#include "platform/unique_fd.h"

class Clock;
class TcpScpiConn;
class scpi;

inline constexpr uint16_t kScpiTcpPort = 777;

class TcpScpiServer {
public:
    TcpScpiServer(scpi& engine, Clock& clock, uint16_t port);
    TcpScpiServer(const TcpScpiServer&) = delete;
    TcpScpiServer& operator=(const TcpScpiServer&) = delete;

    // Opens the listener and starts the detached accept thread. While the port cannot be
    // opened the server says so once and tries again every second.
    void StartServe();
    // 0 when listening on all local addresses, -1 when a step failed (the socket is closed).
    int OpenListener();

    scpi& Engine() { return engine_; }
    // Drops the server's reference to the connection on `socket`.
    void RemoveConnection(int socket);

private:
    void AcceptLoop();
    void ReportListenerFailure(const char* step);

    scpi& engine_;
    Clock& clock_;
    const uint16_t port_;
    // Set up by StartServe, then used only by the accept thread.
    UniqueFd listener_;
    bool failureReported_ = false;
    AcceptBackoff acceptBackoff_;

    std::mutex connectionsMutex_;  // guards connections_
    std::map<int, std::shared_ptr<TcpScpiConn>> connections_;
};

// Starts the program's one TCP server; called once, from the SCPI engine's thread.
void StartTcpScpiServer(scpi& engine, Clock& clock, uint16_t port = kScpiTcpPort);
