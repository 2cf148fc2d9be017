// SBUS:DATA?. The job gives _SysMutex up while it waits for the main loop to parse rows, so
// a parse never overlaps the reading of the table.

#include <span>

#include "framework/scpi/scpi_replies.h"
#include "framework/tasks/sys_mutex_wait.h"
#include "trigger/decode/decode_export.h"
#include "trigger/page/sbus_scpi.h"
#include "trigger/page/trigger_scpi_rows.h"

namespace {

constexpr int64_t kRowWaitMs = 900;
// The block's "#" header and length digits come on top of the text.
constexpr size_t kBlockHeaderBytes = 16;

}  // namespace

void SerialBusDataQuery(const uint16_t[2], const char*)
{
    using namespace trigger_scpi;
    const std::optional<Page> p = PageFor(kAnyMode);
    if (!p || Value(*p, trigger_item::kBusState) == 0)
        return;
    const auto& events = p->page.Decoded().events;
    if (!WaitWithoutSysMutex(p->services.clock, [&events] { return events.count > 0; }, kRowWaitMs))
        return;
    const std::string text =
        BuildDecodeDataText(std::span<const DecodeEventRow>(events.rows).first(static_cast<size_t>(events.count)),
                            p->page.DecodeTextSettingsNow(), kScpiReplyLimit - kBlockHeaderBytes);
    scpi::ReplyBlock(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
}
