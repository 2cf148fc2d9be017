/*
 * Serves text commands on a Unix socket from one background thread. Start probes the path, binds
 * it and launches Serve, which takes one client at a time: Answer reads a line, splits it into
 * words, has Dispatch run the matching handler and sends the reply before the connection closes.
 * Handlers therefore never overlap each other, but Register may be called from other threads, so a
 * mutex guards the command table. An eventfd wakes the thread when Stop is called.
 */
#include "platform/sim/control/control_socket.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/sim/control/control_protocol.h"
#include "platform/unix_socket.h"

namespace {

constexpr int kClientTimeoutMs = 10000;

std::vector<std::string> SplitWords(std::string_view line)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        const size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos)
            break;
        // The last word may have no blank after it; find_first_of then gives npos, which min turns
        // into the line's end.
        const size_t end = std::min(line.find_first_of(" \t", start), line.size());
        words.emplace_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

// Reads one request line; false when the client sent none in time or sent too much.
bool ReadRequestLine(int client, std::string& line)
{
    char chunk[512];
    // The size is tested before each read of up to 512 bytes, so line can reach 4608 bytes before
    // the request is refused.
    while (line.size() <= kControlRequestMaxBytes) {
        pollfd ready{client, POLLIN, 0};
        if (::poll(&ready, 1, kClientTimeoutMs) <= 0)
            return false;
        const ssize_t got = ::recv(client, chunk, sizeof(chunk), 0);
        // A client that closes its side without sending a newline still gets its request run,
        // provided it sent something.
        if (got <= 0)
            return !line.empty();
        line.append(chunk, static_cast<size_t>(got));
        if (const size_t end = line.find('\n'); end != std::string::npos) {
            line.resize(end);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
    }
    return false;
}

}  // namespace

ControlSocket::ControlSocket(std::filesystem::path socketPath) : path_(std::move(socketPath))
{
    Register("ping", "answers pong", [](std::span<const std::string>) { return ControlReply{{"pong"}, {}}; });
    Register("help", "lists the commands", [this](std::span<const std::string>) { return Help(); });
}

ControlSocket::~ControlSocket() { Stop(); }

void ControlSocket::Register(std::string name, std::string summary, Handler handler)
{
    std::lock_guard lock(commandsMutex_);
    auto same = std::find_if(commands_.begin(), commands_.end(), [&](const Command& c) { return c.name == name; });
    // Replacing in place keeps the command's position in the help list.
    if (same != commands_.end())
        *same = {std::move(name), std::move(summary), std::move(handler)};
    else
        commands_.push_back({std::move(name), std::move(summary), std::move(handler)});
}

bool ControlSocket::Start(std::string& error)
{
    sockaddr_un address;
    if (!MakeUnixAddress(path_, address)) {
        error = "socket path too long: " + path_.string();
        return false;
    }
    // Asked before the file is removed, since removal would cut a running instance off from new
    // clients. The removal is needed because bind fails while a file exists at the path, even a
    // stale one.
    if (ConnectUnixStream(path_).IsOpen()) {
        error = "another instance answers on " + path_.string();
        return false;
    }
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);

    listener_.Reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    wakeup_.Reset(::eventfd(0, EFD_CLOEXEC));
    // The mode is narrowed before listen, because connections are refused until then.
    if (!listener_.IsOpen() || !wakeup_.IsOpen() ||
        ::bind(listener_.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(path_.c_str(), 0600) != 0 || ::listen(listener_.Get(), 8) != 0) {
        error = "cannot serve " + path_.string() + ": " + std::strerror(errno);
        listener_.Reset();
        return false;
    }
    server_ = std::thread([this] { Serve(); });
    return true;
}

void ControlSocket::Stop()
{
    // Without a thread nothing was served here, so after a failed Start the socket file of the
    // instance that answered stays in place.
    if (!server_.joinable())
        return;
    // The eventfd stays readable until it is read, so the signal is not lost while Serve is busy
    // with a client; join then waits for that client's answer.
    const uint64_t one = 1;
    (void)!::write(wakeup_.Get(), &one, sizeof(one));
    server_.join();
    listener_.Reset();
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

void ControlSocket::Serve()
{
    for (;;) {
        pollfd watched[2] = {{listener_.Get(), POLLIN, 0}, {wakeup_.Get(), POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (watched[1].revents)
            return;
        UniqueFd client(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (client.IsOpen())
            Answer(client.Get());
    }
}

void ControlSocket::Answer(int client)
{
    std::string request;
    if (!ReadRequestLine(client, request)) {
        SendAll(client, std::string(kControlReplyErrorPrefix) + "no request line\n");
        return;
    }
    const ControlReply reply = Dispatch(SplitWords(request));
    std::string text;
    for (const auto& line : reply.lines)
        text += line + "\n";
    text += reply.error.empty() ? std::string(kControlReplyOk) : std::string(kControlReplyErrorPrefix) + reply.error;
    text += "\n";
    SendAll(client, text);
}

ControlReply ControlSocket::Dispatch(const std::vector<std::string>& words)
{
    if (words.empty())
        return ControlReply::Error("empty request");
    // The handler is copied under the lock and run after its release: help locks the same
    // non-recursive mutex and would deadlock otherwise, and Register may replace the entry
    // meanwhile.
    Handler handler;
    {
        std::lock_guard lock(commandsMutex_);
        for (const auto& command : commands_)
            if (command.name == words.front())
                handler = command.handler;
    }
    if (!handler)
        return ControlReply::Error("unknown command '" + words.front() + "'; try help");
    return handler(std::span<const std::string>(words).subspan(1));
}

ControlReply ControlSocket::Help() const
{
    ControlReply reply;
    std::lock_guard lock(commandsMutex_);
    for (const auto& command : commands_)
        reply.lines.push_back(command.name + " - " + command.summary);
    return reply;
}
