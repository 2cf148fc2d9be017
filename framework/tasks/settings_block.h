#pragma once
// The settings of the whole instrument as one block: every page of SetupTaskList adds its
// part "TASK-<tag>" CR LF payload CR LF when saving, and finds it again when loading.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "framework/tasks/task_message.h"

class TaskManager;
struct MenuBlock;

inline constexpr size_t kSettingsBlockBytes = 102400;

// SYSTEM is listed three times: a saved block holds three copies of its part, and a load
// applies the first one three times, after the pages whose settings it depends on.
inline constexpr std::array<int16_t, 15> SetupTaskList{0, 6, 7, 0, 12, 15, 13, 14, 16, 11, 8, 9, 10, 0, -1};

struct GatheredSettings {
    int32_t status;  // -1 when a page could not add its part
    std::vector<uint8_t> block;
};

// Asks every listed page to add its part; at most kSettingsBlockBytes.
GatheredSettings GatherSettings(TaskManager& tasks);
// Asks every listed page to find and apply its part; the transfer status (-1: a page failed).
int32_t LoadSettings(TaskManager& tasks, std::span<const uint8_t> block);

// For a page saving: adds "TASK-<tagName>" CR LF payload CR LF at the transfer's offset and
// advances it. When the part does not fit, nothing is written, the status becomes -1 and the
// result is false.
bool WriteSettingsBlock(SetupTransfer& transfer, std::string_view tagName, std::span<const uint8_t> payload);

// For a page loading: the `payloadBytes` bytes after the page's tag and its CR LF. Nothing
// when the tag is absent; nothing and status -1 when the part runs past the valid bytes.
std::optional<std::span<const uint8_t>> FindSettingsPayload(SetupTransfer& transfer, std::string_view tagName,
                                                            size_t payloadBytes);

// For a page whose part is its `valueBytes` menu values: a save writes them from `block`; a
// load hands them to `apply` once `loadable` accepts them, and refuses them (status -1)
// otherwise, so no value outside its list ever reaches the page.
void TransferMenuValues(SetupTransfer& transfer, std::string_view tagName, const MenuBlock* block, size_t valueBytes,
                        const std::function<bool(std::span<const uint8_t>)>& loadable,
                        const std::function<void(std::span<const uint8_t>)>& apply);
