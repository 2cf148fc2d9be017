/*
 * Gives the SYSTEM handlers their common steps: reaching the bound page, turning a command suffix
 * into a source, and sending the answer as text or raw bytes. A handler fetches the page first and
 * stops on null, then stops again if its suffix maps to no source. The replies are built in local
 * buffers and sent through scpi, and no state is kept between calls.
 */
#include "pages/system/system_scpi_support.h"

#include <array>
#include <cstdio>

#include "core/state/source_ids.h"
#include "core/state/sys_run_info.h"
#include "core/state/sys_run_state.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/scpi/scpi.h"
#include "pages/system/system_page.h"
#include "pages/system/system_scpi_binding.h"

namespace {

constexpr uint64_t kRecordReplayBits = 0x700;
constexpr int kRecordingPrompt = 23;
constexpr uint16_t kLastSource = kSourceCount - 1;

}  // namespace

TaskForSystem* BoundSystemPage()
{
    SystemScpiBinding* binding = BoundSystemScpi();
    return binding ? &binding->Page() : nullptr;
}

std::optional<int> ScaleSuffixSource(uint16_t suffix)
{
    switch (suffix) {
    case 1:
        return source_id::kCh1;
    case 2:
        return source_id::kCh2;
    case 5:
        return source_id::kMath;
    case 6:
    case 7:
        return suffix;
    default:
        return std::nullopt;
    }
}

std::optional<int> PositionSuffixSource(uint16_t suffix)
{
    if (suffix == 0 || suffix > kLastSource)
        return std::nullopt;
    if (suffix == 5)
        return source_id::kMath;
    return suffix <= 4 ? suffix - 1 : suffix;
}

bool RefusedWhileRecording(const AcquisitionServices& services)
{
    // Any one of bits 8 to 10 is enough to refuse. The prompt is shown here, so the caller only
    // has to return.
    if ((services.state.GetFuncActive() & kRecordReplayBits) == 0)
        return false;
    services.prompts.Show(kRecordingPrompt);
    return true;
}

void ReplyScientific(double value)
{
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%-13.6e", value);
    scpi::ReplyText(text.data());
}

void ReplyInteger(int64_t value)
{
    // The longest value, the lowest 64-bit one, takes 20 characters and the terminator.
    std::array<char, 24> text{};
    std::snprintf(text.data(), text.size(), "%lld", static_cast<long long>(value));
    scpi::ReplyText(text.data());
}

void ReplyRawU16(uint16_t value)
{
    // 470 is 0x01D6 and goes out as D6 01, whatever the byte order of the processor.
    const std::array<uint8_t, 2> bytes{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    scpi::ReplyRaw(bytes.data(), bytes.size());
}

void ReplyRawU32(uint32_t value)
{
    const std::array<uint8_t, 4> bytes{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                       static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    scpi::ReplyRaw(bytes.data(), bytes.size());
}
