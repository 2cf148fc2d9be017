#pragma once
// The Ethernet link monitor thread: every 2 s the link state of the Ethernet interface into
// the system state; a link lost while a network client holds the panel lock frees the panel.

#include <functional>
#include <string>
#include <string_view>

class Clock;
class FrontPanel;
class LinkQuery;
class SysMutex;
class SysRunState;
class scpi;

// The interface of the last line of an interface list ("/proc/net/dev") that contains "eth":
// its text before the first ':' without leading blanks. Names longer than the kernel's 15
// characters are skipped. Empty when there is none.
std::string FindEthInterface(std::string_view interfaceList);

// Frees the panel when it is locked by a network client (lock owner 2): all keys unlocked,
// lock owner 0. True when it did.
bool ReleaseNetworkPanelLock(FrontPanel& panel, scpi& engine);

class LinkMonitor {
public:
    // `releaseNetworkLock` runs under the mutex, as ReleaseNetworkPanelLock.
    LinkMonitor(LinkQuery& link, SysRunState& state, SysMutex& mutex, std::function<bool()> releaseNetworkLock)
        : link_(link), state_(state), mutex_(mutex), releaseNetworkLock_(std::move(releaseNetworkLock))
    {
    }

    // Finds the interface in the list file (none in one over 1 MiB) and opens the request
    // socket; false (after the console line) when the socket cannot be opened.
    bool Start(const std::string& interfaceListFile);
    void Step();
    // The thread body: Start, then a step every 2 s; a monitor without its socket ends.
    void Run(const std::string& interfaceListFile, Clock& clock);

    const std::string& InterfaceName() const { return interface_; }

private:
    LinkQuery& link_;
    SysRunState& state_;
    SysMutex& mutex_;
    std::function<bool()> releaseNetworkLock_;
    std::string interface_;
    int lastState_ = 0;  // the thread's alone
};
