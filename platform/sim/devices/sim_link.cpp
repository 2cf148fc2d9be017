/*
 * Simulates an Ethernet link whose state is one atomic flag. The flag starts from the board
 * configuration, the "link" control command changes it, and Query reports it to the program. The
 * interface list is a separate fixed file, so it does not change with the link state.
 */
#include "platform/sim/devices/sim_link.h"

#include <cerrno>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/atomic_file.h"
#include "platform/sim/control/control_socket.h"

namespace {

using json = nlohmann::json;

// The kernel's layout: two header lines, then one line per interface.
constexpr char kInterfaceList[] =
    "Inter-|   Receive                                                |  Transmit\n"
    " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n"
    "    lo:       0       0    0    0    0     0          0         0        0       0    0    0    0     0       0          0\n"
    "  eth0:       0       0    0    0    0     0          0         0        0       0    0    0    0     0       0          0\n";

}  // namespace

std::string ReadSimLinkConfig(const json& value, SimLinkConfig& config)
{
    if (!value.is_object())
        return "must be an object {\"state\": \"up|down\"}";
    for (const auto& [key, setting] : value.items()) {
        if (key != "state")
            return "unknown key \"" + key + "\"";
        // Comparing JSON with a literal is false for any other type, so numbers or booleans are
        // rejected here without a type check.
        if (setting != "up" && setting != "down")
            return "state must be up or down";
        config.up = setting == "up";
    }
    return {};
}

json SimLinkConfigJson(const SimLinkConfig& config) { return json{{"state", config.up ? "up" : "down"}}; }

bool EnsureSimInterfaceList(const std::filesystem::path& root, std::string& error)
{
    const std::filesystem::path file = root / "proc" / "net" / "dev";
    // A file already in the root is kept as it is, including one a test has prepared.
    if (std::filesystem::exists(file))
        return true;
    return WriteFileAtomically(file, kInterfaceList, error);
}

int SimLinkQuery::Query(const std::string& interfaceName)
{
    // Callers get three results: 1 for up, 0 for down, and -1 with errno set.
    if (interfaceName != kSimInterfaceName) {
        errno = ENODEV;
        return -1;
    }
    return up_ ? 1 : 0;
}

void RegisterLinkControl(ControlSocket& control, SimLinkQuery& link)
{
    // The handler keeps a reference to link, so link must live as long as the command can be
    // called.
    control.Register("link", "the Ethernet link: link [eth0 up|down]", [&link](std::span<const std::string> words) {
        if (words.size() == 2) {
            if (words[0] != kSimInterfaceName)
                return ControlReply::Error("the board has only eth0");
            if (words[1] != "up" && words[1] != "down")
                return ControlReply::Error("state must be up or down");
            link.SetUp(words[1] == "up");
        } else if (!words.empty()) {
            return ControlReply::Error("usage: link [eth0 up|down]");
        }
        // A change and a plain query share this reply: both "link eth0 down" and a following
        // "link" answer "eth0 down".
        return ControlReply{{std::string(kSimInterfaceName) + (link.IsUp() ? " up" : " down")}, {}};
    });
}
