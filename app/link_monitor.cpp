#include "app/link_monitor.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/panel/front_panel.h"
#include "core/state/sys_mutex.h"
#include "core/state/sys_run_state.h"
#include "framework/scpi/scpi.h"
#include "platform/clock.h"
#include "platform/link_query.h"
#include "platform/read_up_to.h"

namespace {

constexpr int64_t kPollMs = 2000;
// The kernel's interface names are at most 15 characters.
constexpr size_t kMaxInterfaceName = 15;
// Thousands of interfaces' lines; the list is read whole, so it must end somewhere.
constexpr size_t kMaxInterfaceListBytes = 1 << 20;

}  // namespace

std::string FindEthInterface(std::string_view interfaceList)
{
    std::string found;
    while (!interfaceList.empty()) {
        const size_t end = interfaceList.find('\n');
        const std::string_view line = interfaceList.substr(0, end);
        interfaceList.remove_prefix(end == std::string_view::npos ? interfaceList.size() : end + 1);
        const size_t colon = line.find(':');
        if (line.find("eth") == std::string_view::npos || colon == std::string_view::npos)
            continue;
        std::string_view name = line.substr(0, colon);
        name.remove_prefix(std::min(name.find_first_not_of(' '), name.size()));
        if (name.size() <= kMaxInterfaceName)
            found = name;
    }
    return found;
}

bool ReleaseNetworkPanelLock(FrontPanel& panel, scpi& engine)
{
    if (!panel.IsPanelLocked() || engine.GetLockOwner() != kScpiLockOwnerNetwork)
        return false;
    panel.UnlockAllKeys();
    engine.SetLockOwner(kScpiLockOwnerNone);
    return true;
}

bool LinkMonitor::Start(const std::string& interfaceListFile)
{
    // A list past the bound is no interface list: the monitor then asks for no interface.
    interface_ = FindEthInterface(ReadFileUpTo(interfaceListFile, kMaxInterfaceListBytes).value_or(""));
    if (!link_.Open()) {
        // Only the monitor ends: the instrument goes on without link information.
        std::printf("socket : %s\n", std::strerror(errno));
        return false;
    }
    return true;
}

void LinkMonitor::Step()
{
    const int up = link_.Query(interface_);
    if (up < 0)
        std::printf("ETHTOOL_GLINK failed : %s\n", std::strerror(errno));

    const std::lock_guard lock(mutex_);
    if (up == 1) {
        state_.SetNetLinkUp(1);
        lastState_ = 1;
    } else if (up == 0) {
        state_.SetNetLinkUp(0);
        if (lastState_ == 1 && releaseNetworkLock_())
            lastState_ = 0;
    }
    state_.RequestRedraw();
}

void LinkMonitor::Run(const std::string& interfaceListFile, Clock& clock)
{
    if (!Start(interfaceListFile))
        return;
    for (;;) {
        Step();
        clock.SleepFor(kPollMs);
    }
}
