#pragma once
// Small pieces of UNIX-domain stream sockets shared by the control socket and its clients.

#include <sys/un.h>

#include <filesystem>
#include <string_view>

#include "platform/unique_fd.h"

// False when the path does not fit a socket address.
bool MakeUnixAddress(const std::filesystem::path& path, sockaddr_un& address);

// A connected socket, or one that is not open when nothing answers on the path.
UniqueFd ConnectUnixStream(const std::filesystem::path& path);

// Sends the whole text unless the peer goes away; never raises SIGPIPE.
bool SendAll(int fd, std::string_view text);
