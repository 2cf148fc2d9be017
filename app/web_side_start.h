#pragma once
// The font loader's last step: on a maker-branded instrument, the web side of the remote
// control and the reverse-proxy client.

#include <functional>

class CommandRunner;
class SysMutex;
class SysRunState;

// True when the brand byte was 1 and the web side was started.
bool StartWebSide(SysRunState& state, SysMutex& mutex, CommandRunner& runner, const std::function<void()>& startWebServers);
