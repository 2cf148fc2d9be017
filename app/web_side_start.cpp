/*
 * Restarts the web server and starts the reverse proxy on a branded instrument. The mutex covers
 * only the brand check, so the slow commands run without it; the old server is killed before the
 * new one starts.
 */
#include "app/web_side_start.h"

#include <mutex>

#include "core/state/sys_mutex.h"
#include "core/state/sys_run_state.h"
#include "core/text/system_printf.h"
#include "remote/network/outside_commands.h"

bool StartWebSide(SysRunState& state, SysMutex& mutex, CommandRunner& runner, const std::function<void()>& startWebServers)
{
    {
        const std::lock_guard lock(mutex);
        if (state.IsMakerBrand() != 1)
            return false;
    }
    SystemPrintfOn(runner, "%s", outside_command::kWebServerKill);
    SystemPrintfOn(runner, "%s", outside_command::kWebServerStart);
    startWebServers();
    SystemPrintfOn(runner, "%s", outside_command::kReverseProxyStartAtBoot);
    return true;
}
