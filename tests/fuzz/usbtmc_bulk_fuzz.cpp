// USBTMC bulk-OUT pieces as a host sends them, through the transport into the real engine.
// Input: runs of [n: 2 bytes, little-endian, cut to 512][n bytes], each run one piece.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/panel/front_panel.h"
#include "fuzz_engine_rig.h"
#include "fuzz_scratch.h"
#include "platform/clock.h"
#include "remote/fake_usbtmc.h"
#include "remote/usb_device_state.h"
#include "remote/usbtmc_bulk_header.h"
#include "remote/usbtmc_transport.h"
#include "support/recording_command_runner.h"

namespace {

struct UsbtmcRig {
    ManualClock clock;
    FakeUsbtmc device;
    RecordingCommandRunner runner;
    FrontPanel panel{clock, [](std::string_view) { return std::string("/nonexistent/panel-port"); }};
    std::atomic<uint32_t> deviceState{usb_device_state::kNotStarted};
    UsbtmcTransport transport{{ScpiRigEngine(), device, runner, clock, panel, deviceState, Scratch().Folder() / "SN.txt"}};
};

UsbtmcRig& Rig()
{
    static UsbtmcRig rig;
    return rig;
}

// Every answer the transport wrote starts with a header that says what follows.
void CheckAnswers(const std::vector<std::vector<uint8_t>>& writes)
{
    for (size_t i = 0; i < writes.size();) {
        const std::vector<uint8_t>& header = writes[i++];
        if (header.size() < usbtmc_bulk::kHeaderBytes || header[usbtmc_bulk::kAttributes] != usbtmc_bulk::kEndOfMessage)
            std::abort();
        const uint32_t length = header[4] | header[5] << 8 | header[6] << 16 | static_cast<uint32_t>(header[7]) << 24;
        if (header.size() > usbtmc_bulk::kHeaderBytes) {
            if (header.size() != usbtmc_bulk::kHeaderBytes + 4 || length != 2)
                std::abort();
            continue;
        }
        uint64_t data = 0;
        while (data < length && i < writes.size())
            data += writes[i++].size();
        if (data != length)
            std::abort();
        if (length % kUsbtmcPacketBytes == 0 && (i >= writes.size() || !writes[i++].empty()))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UsbtmcRig& rig = Rig();
    rig.device.writes.clear();
    for (size_t at = 0; at + 2 <= size;) {
        const size_t length =
            std::min<size_t>({static_cast<size_t>(data[at] | data[at + 1] << 8), kUsbtmcPacketBytes, size - at - 2});
        at += 2;
        rig.device.packets.emplace_back(data + at, data + at + length);
        at += length;
    }
    // The host has said all it had to say once the pieces are read and the transport reads again.
    rig.transport.Reopen();
    while (!rig.device.packets.empty() || rig.transport.CurrentState() != UsbtmcTransport::State::Read)
        rig.transport.Step();
    CheckAnswers(rig.device.writes);
    AwaitEngineIdle();
    return 0;
}
