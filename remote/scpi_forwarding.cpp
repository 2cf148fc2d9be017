/*
 * Posts one framed message through the engine call that fits its kind and settles who must release
 * the request afterwards.
 */
#include "remote/scpi_forwarding.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "framework/scpi/scpi.h"

namespace {

constexpr std::string_view kLockOn = "SYSTem:LOCK ON";

}  // namespace

std::optional<int> ForwardScpiMessage(scpi& engine, uint32_t mtype, uint32_t lockOwner, ScpiMessageKind kind,
                                      std::span<const uint8_t> bytes)
{
    if (kind != ScpiMessageKind::Line) {
        const auto size = static_cast<uint32_t>(bytes.size());
        const int id = kind == ScpiMessageKind::Setup ? engine.SendSetup(mtype, bytes.data(), size)
                                                      : engine.SendBinary(mtype, bytes.data(), size);
        if (id > 0)
            engine.ReleaseReply(id);
        return std::nullopt;
    }
    const std::string line(bytes.begin(), bytes.end());
    // The text is matched in its exact case, anywhere in the line, and the owner is set before the
    // post so that it is already known when the engine runs the command.
    if (line.find(kLockOn) != std::string::npos)
        engine.SetLockOwner(lockOwner);
    const int id = engine.SendText(mtype, line.c_str());
    if (id <= 0)
        return std::nullopt;
    if (std::ranges::find(line, '?') != line.end())
        return id;
    engine.ReleaseReply(id);
    return std::nullopt;
}
