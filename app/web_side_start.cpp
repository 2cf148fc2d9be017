#include "app/web_side_start.h"

#include <mutex>

#include "core/state/sys_mutex.h"
#include "core/state/sys_run_state.h"
#include "core/text/system_printf.h"

bool StartWebSide(SysRunState& state, SysMutex& mutex, CommandRunner& runner, const std::function<void()>& startWebServers)
{
    {
        const std::lock_guard lock(mutex);
        if (state.IsMakerBrand() != 1)
            return false;
    }
    SystemPrintfOn(runner, "killall -9 webserver");
    SystemPrintfOn(runner, "./WebServer/webserver &");
    startWebServers();
    SystemPrintfOn(runner, "frp/frp_0.34.0_linux_arm/frpc -c frp/frp_0.34.0_linux_arm/frpc.ini\t&");
    return true;
}
