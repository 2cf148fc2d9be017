#pragma once
// The simulated front panel: three pseudo-terminals stand in for the serial ports
// "/dev/ttymxc1" (keys and LEDs), "/dev/ttymxc4" (power management) and "/dev/ttymxc0".
// simctl presses keys and turns knobs on it; the LED frames the program sends are logged to
// root/sim/leds.log and the power lines to root/sim/power.log.

#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/panel_key_name.h"
#include "platform/sim/control/control_socket.h"
#include "platform/sim/panel/panel_wire.h"
#include "platform/sim/panel/pty_pair.h"
#include "platform/unique_fd.h"

class SimPanel {
public:
    // Key presses are spaced on `clock`.
    SimPanel(std::filesystem::path root, Clock& clock);
    ~SimPanel();
    SimPanel(const SimPanel&) = delete;
    SimPanel& operator=(const SimPanel&) = delete;

    // Makes the three ports and points root/dev/ttymxc1, ttymxc4 and ttymxc0 at them, unless
    // root/dev/ttymxc1 already exists: a harness then drives its own panel and all three are
    // left alone. Links recorded in root/run/panel-links by a board that no longer runs are
    // removed first.
    bool Start(std::string& error);
    // Ends the reader and removes the links it made and their record; the ports stay open for
    // the program.
    void Stop();

    bool AttachedExternally() const { return attachedExternally_; }
    // The names `panel press` accepts; until they are set only codes are.
    void SetKeyNames(std::vector<PanelKeyName> names);
    // "panel press|turn|keys|leds".
    void RegisterControlCommands(ControlSocket& control);

    // The last LED frame the program sent, if any.
    std::optional<LedFrameBytes> LastLedFrame() const;

private:
    struct Port {
        const char* linkName;  // under root/dev
        PtyPair pty;
        UniqueFd slaveKeeper;  // keeps the master from hanging up while the program has no slave open
    };

    bool MakePorts(std::string& error);
    void ReadPorts();
    void TakePanelBytes(std::span<const uint8_t> bytes);
    void TakePowerBytes(std::span<const uint8_t> bytes);

    ControlReply Command(std::span<const std::string> words);
    ControlReply Press(std::span<const std::string> words);
    ControlReply Turn(std::span<const std::string> words);
    ControlReply Keys() const;
    ControlReply Leds() const;
    ControlReply SendKeyCodes(int code, int count, int intervalMs);
    std::optional<int> KeyCodeByName(std::string_view name) const;

    const std::filesystem::path root_;
    Clock& clock_;
    bool attachedExternally_ = false;
    bool ownsLinks_ = false;  // the links and their record are ours to remove
    std::vector<Port> ports_;  // panel, power, aux; fixed once Start has run
    UniqueFd ledsLog_;         // O_APPEND: one write per line
    UniqueFd powerLog_;
    UniqueFd wakeup_;          // eventfd that ends ReadPorts()
    std::thread reader_;

    // Reader thread only.
    LedFrameSplitter ledFrames_;
    LineSplitter powerLines_;

    mutable std::mutex mutex_;  // guards lastLedFrame_ and keyNames_
    std::optional<LedFrameBytes> lastLedFrame_;
    std::vector<PanelKeyName> keyNames_;
};
