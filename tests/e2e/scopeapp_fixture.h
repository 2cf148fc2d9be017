#pragma once
// One scopeapp on the simulated board, in a fresh working directory of its own.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.h"
#include "support/private_sem_key.h"
#include "support/scpi_tcp_client.h"

bool SocketAnswers(const std::filesystem::path& socketPath);
// A socket file nobody listens on, as a crashed instance leaves it.
void MakeStaleSocket(const std::filesystem::path& socketPath);

class ScopeAppInstance {
public:
    // Makes and prepares the working directory; board.json gives the instance a free SCPI
    // port of its own and a start delay of 1 s.
    ScopeAppInstance();
    ~ScopeAppInstance(); // stops the child, removes its SCPI queues and the directory
    ScopeAppInstance(const ScopeAppInstance&) = delete;
    ScopeAppInstance& operator=(const ScopeAppInstance&) = delete;

    const std::filesystem::path& WorkDir() const { return workDir_; }
    std::filesystem::path Root() const { return workDir_ / "simroot"; }
    bool Prepared() const { return prepared_; }

    enum class StartDelay { Short, Default };
    // Rewrites board.json with this instance's own SCPI port and, unless the program's default
    // is asked for, the short start delay, plus the given members (JSON text without braces).
    // VXI-11 stays off unless the members name "vxi11".
    void WriteBoardJson(std::string_view moreMembers, StartDelay delay = StartDelay::Short) const;

    // Starts scopeapp, or another program that serves the board the same way, and waits at
    // most 10 s for its control socket.
    bool Start(const std::string& program = SCOPEAPP_PATH);
    // Stops only our own child: SIGTERM, SIGKILL after 5 s. The exit code.
    int Stop();
    // Ends our child at once with SIGKILL, as a crash would, and reaps it.
    void Kill();
    pid_t Pid() const { return scopeapp_.Pid(); }
    // Waits for scopeapp to end on its own; the exit code, or nothing after the time.
    std::optional<int> WaitForExit(int timeoutMs);

    // Starts another scopeapp on the same working directory and runs it to its end.
    ChildResult RunSecondInstance(int timeoutMs = 10000) const;

    // The real simctl against this instance's root.
    ChildResult Simctl(const std::vector<std::string>& words) const;

    // A client of the instance's SCPI port, connected once the port answers (at most 10 s).
    ScpiTcpClient ConnectScpi() const { return ScpiTcpClient(scpiPort_, 10000); }
    // A client that tries the port for `waitMs` only.
    ScpiTcpClient ConnectScpi(int waitMs) const { return ScpiTcpClient(scpiPort_, waitMs); }

    std::string Stdout() const { return ReadWholeFile(workDir_ / "scopeapp.out"); }
    std::string Stderr() const { return ReadWholeFile(workDir_ / "scopeapp.err"); }

private:
    std::vector<std::string> Environment() const;

    PrivateSemKey semKey_;  // the instance's own shared lock, removed after it stopped
    std::filesystem::path workDir_;
    uint16_t scpiPort_ = 0;
    bool prepared_ = false;
    ChildProcess scopeapp_;
    std::optional<int> exitCode_;  // once scopeapp has ended on its own
};
