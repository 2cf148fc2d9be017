/*
 * Opens a pseudo-terminal master, grants and unlocks its slave and looks up the slave's name; the
 * checks stop at the first call that fails, so errno still holds its reason.
 */
#include "platform/sim/panel/pty_pair.h"

#include <fcntl.h>
#include <stdlib.h>

#include <array>
#include <cerrno>
#include <cstring>

std::optional<PtyPair> OpenPtyPair(std::string& error)
{
    PtyPair pair;
    pair.master.Reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    std::array<char, 128> name{};
    if (!pair.master.IsOpen() || ::grantpt(pair.master.Get()) != 0 || ::unlockpt(pair.master.Get()) != 0 ||
        ::ptsname_r(pair.master.Get(), name.data(), name.size()) != 0) {
        error = std::string("cannot make a pseudo-terminal: ") + std::strerror(errno);
        return std::nullopt;
    }
    pair.slaveName = name.data();
    return pair;
}
