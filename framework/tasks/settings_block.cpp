/*
 * Saves and loads the pages' settings through one message that is broadcast to the listed pages
 * and carries a shared buffer, an offset and a status. When saving, a page appends its part at the
 * offset, so the list order sets the order of the parts. When loading, a page searches the whole
 * block for its tag, so the order there does not matter. A failure sets the status to -1, and no
 * function here sets it back during the broadcast.
 */
#include "framework/tasks/settings_block.h"

#include <algorithm>
#include <string>

#include "framework/menu/menu_model.h"
#include "framework/menu/sys_tools.h"
#include "framework/tasks/task_manager.h"

namespace {

constexpr std::string_view kTagPrefix = "TASK-";
constexpr std::string_view kLineEnd = "\r\n";

std::string Tag(std::string_view tagName)
{
    std::string tag(kTagPrefix);
    tag += tagName;
    return tag;
}

TaskMessage SetupMessage(uint32_t mode, std::span<uint8_t> buffer)
{
    TaskMessage msg{};
    msg.code = task_code::kSaveLoadSetup;
    msg.count = 1;
    msg.transferIndex = 0;
    msg.transfer.mode = mode;
    // The size tells a load how many bytes are valid; a save counts its bytes in the offset
    // instead.
    msg.transfer.size = mode == kSetupLoad ? static_cast<uint32_t>(buffer.size()) : 0;
    msg.transfer.buffer = buffer;
    return msg;
}

}  // namespace

GatheredSettings GatherSettings(TaskManager& tasks)
{
    std::vector<uint8_t> block(kSettingsBlockBytes);
    TaskMessage msg = SetupMessage(kSetupSave, block);
    tasks.Broadcast(msg, SetupTaskList);
    // Pages write in place into the full-size buffer, which is then cut to the part used.
    block.resize(std::min<size_t>(msg.transfer.offset, block.size()));
    return {msg.transfer.status, std::move(block)};
}

int32_t LoadSettings(TaskManager& tasks, std::span<const uint8_t> block)
{
    // The transfer's buffer is writable; the caller's block stays as it was.
    std::vector<uint8_t> copy(block.begin(), block.end());
    TaskMessage msg = SetupMessage(kSetupLoad, copy);
    tasks.Broadcast(msg, SetupTaskList);
    return msg.transfer.status;
}

bool WriteSettingsBlock(SetupTransfer& transfer, std::string_view tagName, std::span<const uint8_t> payload)
{
    const std::string tag = Tag(tagName);
    // A 7-byte tag line text with 4 payload bytes takes 7 + 2 + 4 + 2 = 15 bytes.
    const size_t length = tag.size() + kLineEnd.size() + payload.size() + kLineEnd.size();
    const size_t capacity = transfer.buffer.size();
    // The offset is compared first, because the subtraction would wrap round if it were past the
    // capacity.
    if (transfer.offset > capacity || length > capacity - transfer.offset) {
        transfer.status = -1;
        return false;
    }
    auto out = transfer.buffer.begin() + transfer.offset;
    out = std::copy(tag.begin(), tag.end(), out);
    out = std::copy(kLineEnd.begin(), kLineEnd.end(), out);
    out = std::copy(payload.begin(), payload.end(), out);
    std::copy(kLineEnd.begin(), kLineEnd.end(), out);
    transfer.offset += static_cast<uint32_t>(length);
    return true;
}

std::optional<std::span<const uint8_t>> FindSettingsPayload(SetupTransfer& transfer, std::string_view tagName,
                                                            size_t payloadBytes)
{
    const std::string tag = Tag(tagName);
    const std::span<const uint8_t> valid = transfer.buffer.first(std::min<size_t>(transfer.size, transfer.buffer.size()));
    const std::ptrdiff_t at = SysTools::FindBytes(valid, tag);
    // A missing tag leaves the status alone, so a block without this part is not a failure.
    if (at < 0)
        return std::nullopt;
    const size_t start = static_cast<size_t>(at) + tag.size() + kLineEnd.size();
    // The closing CR LF must fit as well, though its bytes are not compared.
    if (start > valid.size() || payloadBytes + kLineEnd.size() > valid.size() - start) {
        transfer.status = -1;
        return std::nullopt;
    }
    return valid.subspan(start, payloadBytes);
}

void TransferMenuValues(SetupTransfer& transfer, std::string_view tagName, const MenuBlock* block, size_t valueBytes,
                        const std::function<bool(std::span<const uint8_t>)>& loadable,
                        const std::function<void(std::span<const uint8_t>)>& apply)
{
    if (transfer.buffer.empty()) {
        transfer.status = -1;
        return;
    }
    if (transfer.mode == kSetupSave) {
        std::vector<uint8_t> values(valueBytes);
        // A different count means the values do not match the expected size, so nothing is
        // written.
        if (MenuModel::SaveValues(block, values) != static_cast<int32_t>(values.size())) {
            transfer.status = -1;
            return;
        }
        // The result can be ignored, as a part that does not fit has already set the status.
        WriteSettingsBlock(transfer, tagName, values);
        return;
    }
    const std::optional<std::span<const uint8_t>> payload = FindSettingsPayload(transfer, tagName, valueBytes);
    if (!payload)
        return;
    // The whole payload is judged before any of it is applied, so a refused part changes nothing.
    if (!loadable(*payload)) {
        transfer.status = -1;
        return;
    }
    apply(*payload);
}
