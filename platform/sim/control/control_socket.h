#pragma once
// One thread of the simulated board answers simctl and the end-to-end tests here.

#include <filesystem>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/unique_fd.h"

struct ControlReply {
    std::vector<std::string> lines;
    std::string error;  // empty: the request succeeded

    static ControlReply Error(std::string reason) { return {{}, std::move(reason)}; }
};

class ControlSocket {
public:
    // Handlers get the words after the command name and must finish within 10 s.
    using Handler = std::function<ControlReply(std::span<const std::string> arguments)>;

    explicit ControlSocket(std::filesystem::path socketPath);
    ~ControlSocket();
    ControlSocket(const ControlSocket&) = delete;
    ControlSocket& operator=(const ControlSocket&) = delete;

    // Later registrations of a name replace earlier ones.
    void Register(std::string name, std::string summary, Handler handler);

    // Binds and starts serving. Fails when another process answers on the socket; a stale
    // socket file is removed first.
    bool Start(std::string& error);
    // Stops serving and removes the socket file.
    void Stop();

    const std::filesystem::path& Path() const { return path_; }

private:
    struct Command {
        std::string name;
        std::string summary;
        Handler handler;
    };

    void Serve();
    void Answer(int client);
    ControlReply Dispatch(const std::vector<std::string>& words);
    ControlReply Help() const;

    std::filesystem::path path_;
    mutable std::mutex commandsMutex_;  // guards commands_
    std::vector<Command> commands_;
    UniqueFd listener_;
    UniqueFd wakeup_;  // eventfd that ends Serve()
    std::thread server_;
};
