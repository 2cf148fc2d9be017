/*
 * Gives a test its own scopeapp process: a temporary directory filled by the prepare script, a
 * free SCPI port and a semaphore key of its own, so that instances can run side by side. The
 * constructor prepares, Start launches the program and polls its control socket, and the
 * destructor stops it before deleting the directory. A failure in the constructor throws nothing;
 * it leaves prepared_ false, and Start then refuses. board.json must be written before Start for
 * the program to begin with it.
 */
#include "e2e/scopeapp_fixture.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "platform/sim/control/control_protocol.h"
#include "platform/unix_socket.h"
#include "support/scpi_queues.h"

namespace {

constexpr int kSocketWaitMs = 10000;

}  // namespace

// The connection made for the check closes again at once.
bool SocketAnswers(const std::filesystem::path& socketPath) { return ConnectUnixStream(socketPath).IsOpen(); }

// bind creates the socket file, and without listen a connection to it is refused. Closing the
// descriptor does not remove the file, so it outlives this function.
void MakeStaleSocket(const std::filesystem::path& socketPath)
{
    sockaddr_un address;
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.IsOpen() && MakeUnixAddress(socketPath, address))
        (void)::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address));
}

ScopeAppInstance::ScopeAppInstance()
{
    char folder[] = "/tmp/scope-e2e-XXXXXX";
    // mkdtemp replaces the X's in place, so `folder` then holds the real path. On failure workDir_
    // stays empty, which keeps the destructor from deleting anything.
    if (!::mkdtemp(folder))
        return;
    workDir_ = folder;
    const ChildResult prepared = RunToEnd({"/bin/bash", PREPARE_WORKDIR_PATH, workDir_.string()}, workDir_,
                                          {"SCOPE_BUILD_DIR=" SCOPE_BUILD_PATH});
    prepared_ = prepared.exitCode == 0;
    if (!prepared_)
        return;
    // SO_REUSEPORT would let two instances share one port silently.
    scpiPort_ = FreeTcpPort();
    WriteBoardJson("");
}

void ScopeAppInstance::WriteBoardJson(std::string_view moreMembers, StartDelay delay) const
{
    const char* startDelay = delay == StartDelay::Short ? R"(, "scpi_start_delay_ms": 1000)" : "";
    // The VXI-11 program numbers are the machine's: only the tests that ask serve them.
    const char* vxi11 = moreMembers.find("\"vxi11\"") == std::string_view::npos ? R"(, "vxi11": {"enabled": false})" : "";
    // The port comes first, so what follows can begin with a comma. With port 40000, the default
    // delay and no members, the file reads {"scpi_tcp_port": 40000, "vxi11": {"enabled": false}}.
    std::ofstream(Root() / "sim" / "board.json") << R"({"scpi_tcp_port": )" << scpiPort_ << startDelay << vxi11
                                                 << (moreMembers.empty() ? "" : ", ") << moreMembers << "}";
}

ScopeAppInstance::~ScopeAppInstance()
{
    // The child must end before its queues and files go. The queues are removed while the
    // directory still exists, because their key comes from a folder in it.
    Stop();
    std::error_code ignored;
    if (!workDir_.empty()) {
        RemoveScpiQueues(workDir_);
        std::filesystem::remove_all(workDir_, ignored);
    }
}

std::vector<std::string> ScopeAppInstance::Environment() const
{
    return {"SCOPE_BOARD=sim", "SCOPE_ROOT=" + Root().string(), "SCOPE_SEM_KEY=" + std::to_string(semKey_.Key())};
}

bool ScopeAppInstance::Start(const std::string& program)
{
    if (!prepared_ || !scopeapp_.Start({program}, workDir_, Environment(), workDir_ / "scopeapp.out",
                                       workDir_ / "scopeapp.err"))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSocketWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (SocketAnswers(ControlSocketPath(Root())))
            return true;
        // A program that has already ended ends the wait early, and its exit code is kept for
        // WaitForExit, since a child can be reaped only once.
        if ((exitCode_ = scopeapp_.WaitFor(0)))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // After a timeout the child may still be running; Stop or the destructor ends it.
    return false;
}

int ScopeAppInstance::Stop() { return scopeapp_.Stop(5000); }

void ScopeAppInstance::Kill()
{
    if (!scopeapp_.Running())
        return;
    ::kill(scopeapp_.Pid(), SIGKILL);
    (void)scopeapp_.WaitFor(5000);
}

std::optional<int> ScopeAppInstance::WaitForExit(int timeoutMs)
{
    if (!exitCode_)
        exitCode_ = scopeapp_.WaitFor(timeoutMs);
    return exitCode_;
}

ChildResult ScopeAppInstance::RunSecondInstance(int timeoutMs) const
{
    // The environment carries the same root and semaphore key, so the second program meets the
    // first one's lock.
    return RunToEnd({SCOPEAPP_PATH}, workDir_, Environment(), timeoutMs);
}

ChildResult ScopeAppInstance::Simctl(const std::vector<std::string>& words) const
{
    std::vector<std::string> argv = {SIMCTL_PATH, "--root", Root().string()};
    argv.insert(argv.end(), words.begin(), words.end());
    return RunToEnd(argv, workDir_);
}
